import QtQuick
import QtQuick.Controls
import Tolvane

// The groups of the artist's songs that are one piece under slightly
// different titles, largest first; a row opens the group's copies.
PageFrame {
    id: page

    property string routeTitle: ""
    property artistRoute routeArguments

    title: qsTr("Duplicate Song Detection")

    ArtistAnalysisModel {
        id: analysis
        lists: SongLists
        kind: "groups"
        artist: page.routeArguments
    }

    ListView {
        objectName: "duplicateGroups"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        model: analysis
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string title
            required property string badge
            required property bool opened
            required property string coverItemId
            required property string coverArtId
            required property string coverTitle
            required property string coverAlbum
            required property string coverArtist
            width: ListView.view.width
            height: 56
            Accessible.name: row.title
            onClicked: Shell.router.push(analysis.groupLocation(row.index))
            contentItem: Item {
                CoverImage {
                    id: groupCover
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    cornerRadius: 6
                    coverType: 2
                    itemId: row.coverItemId
                    coverArtId: row.coverArtId
                    songTitle: row.coverTitle
                    album: row.coverAlbum
                    artist: row.coverArtist
                    contain: true
                }
                Label {
                    anchors.left: groupCover.right
                    anchors.leftMargin: 12
                    anchors.right: countBadge.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.opened ? Shell.theme.primary : Shell.theme.onSurface
                }
                Rectangle {
                    id: countBadge
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    radius: 12
                    color: Shell.theme.primary
                    Label {
                        anchors.centerIn: parent
                        text: row.badge
                        color: Shell.theme.onPrimary
                    }
                }
            }
        }
        footer: ListStatusFooter {
            width: ListView.view.width
            padForControlBar: true
        }
    }

    EmptyStateView {
        anchors.fill: parent
        visible: analysis.count === 0
    }
}
