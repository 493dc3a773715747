import QtQuick
import QtQuick.Controls
import Tolvane

// One similar song in the TV list: its album cover, which grows and shows a
// play mark while the tile is the focused entry, with title and artists.
Item {
    id: tile

    required property string title
    required property string subtitle
    required property string albumId
    required property string coverArtId
    required property string album
    required property string coverArtist
    property bool current: false
    signal activated()

    width: coverBox.width

    Rectangle {
        id: coverBox
        readonly property real size: Math.max(80, tile.height - 90)
        width: size
        height: size
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.1)
        clip: true
        CoverImage {
            anchors.fill: parent
            anchors.margins: tile.current ? 4 : 12
            Behavior on anchors.margins { NumberAnimation { duration: 200 } }
            size: width
            cornerRadius: 8
            contain: true
            itemId: tile.albumId
            coverArtId: tile.coverArtId
            album: tile.album
            artist: tile.coverArtist
        }
        Rectangle {
            anchors.fill: parent
            visible: tile.current
            color: Qt.rgba(0, 0, 0, 0.4)
            Text {
                anchors.centerIn: parent
                text: "\u25B6"
                color: "white"
                font.pixelSize: 48
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.activated()
        }
    }
    Label {
        anchors.top: coverBox.bottom
        anchors.topMargin: 8
        width: coverBox.width
        text: tile.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 16
        color: "white"
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.Button
        Accessible.name: tile.title
        Accessible.onPressAction: tile.activated()
    }
    Label {
        anchors.top: coverBox.bottom
        anchors.topMargin: 34
        width: coverBox.width
        text: tile.subtitle
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: "#FFE0E0E0"
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
