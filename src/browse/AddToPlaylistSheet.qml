import QtQuick
import QtQuick.Controls
import Tolvane

// The sheet "Add": the favourites and every playlist of the current library as
// targets for the given songs. Choosing a target closes the sheet and adds the
// songs there.
SheetFrame {
    id: sheet

    // The server ids of the songs to add.
    property var songIds: []
    property real bottomInset: 0
    readonly property var targets: SongLists.playlistTargets(sheet.songIds, sheet)

    objectName: "addToPlaylistSheet"
    showHandle: true

    Item {
        id: header
        width: parent.width
        height: 52

        Label {
            objectName: "addToPlaylistTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Add")
            font.bold: true
            font.pixelSize: Math.round(17 * Shell.theme.textScale)
            color: Shell.theme.onSurface
        }
        Button {
            objectName: "createPlaylistButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            visible: SongLists.playlists !== null
            text: qsTr("Create Playlist")
            font.capitalization: Font.MixedCase
            palette.buttonText: Shell.theme.primary
            Accessible.name: text
            onClicked: SongLists.playlists.createPlaylistFromSheet(sheet.songIds)
        }
    }

    FavoritesPlaylistCard {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        targets: sheet.targets
        bottomInset: sheet.bottomInset
    }
}
