import QtQuick
import QtQuick.Controls
import Tolvane

// The copies of one duplicate group, best first, with what speaks for each
// and the line that deletes its file on the server (never run here).
PageFrame {
    id: page

    property string routeTitle: ""
    property duplicateRoute routeArguments

    title: qsTr("Details")

    ArtistAnalysisModel {
        id: analysis
        lists: SongLists
        kind: "copies"
        copiesOf: page.routeArguments
    }

    ListView {
        objectName: "duplicateCopies"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        clip: true
        model: analysis
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        header: Label {
            width: ListView.view.width
            bottomPadding: 10
            wrapMode: Text.Wrap
            color: "#FB8C00"
            text: qsTr("After deleting the song on the server, remember to manually synchronize the application data~")
        }
        delegate: AnalysisSongCard {
            required property int index
            required property var model
            width: ListView.view.width
            title: model.title
            timeText: model.timeText
            reasons: model.reasons
            before: model.before
            highlighted: model.highlighted
            after: model.after
            copied: model.copied
            showAdd: true
            showDelete: analysis.canDelete
            onCopyClicked: analysis.copy(index)
            onPlayClicked: analysis.play(index)
            onAddClicked: analysis.openAddToPlaylist(index)
            onDeleteClicked: analysis.openDelete(index)
            onDetailsClicked: Shell.router.push("/song_info?id=" + encodeURIComponent(model.itemId))
        }
        footer: ListStatusFooter {
            width: ListView.view.width
            padForControlBar: true
        }
    }
}
