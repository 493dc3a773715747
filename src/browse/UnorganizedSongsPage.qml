import QtQuick
import QtQuick.Controls
import Tolvane

// The artist's songs whose files lie at another folder depth than most.
PageFrame {
    id: page

    property string routeTitle: ""
    property artistRoute routeArguments

    title: qsTr("Unorganized Songs Detection")

    ArtistAnalysisModel {
        id: analysis
        lists: SongLists
        kind: "unorganized"
        artist: page.routeArguments
    }

    ListView {
        id: list
        objectName: "unorganizedList"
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
            text: qsTr("After moving the song on the server, remember to manually synchronize the application data~")
        }
        delegate: AnalysisSongCard {
            required property int index
            required property var model
            width: ListView.view.width
            title: model.title
            titleLines: 1
            timeText: model.timeText
            before: model.before
            copied: model.copied
            onCopyClicked: analysis.copy(index)
            onPlayClicked: analysis.play(index)
            onDetailsClicked: Shell.router.push("/song_info?id=" + encodeURIComponent(model.itemId))
        }
        footer: ListStatusFooter {
            width: ListView.view.width
            padForControlBar: true
        }
    }
}
