import QtQuick
import QtQuick.Controls
import Tolvane

// A cover with its title and, when given, a subtitle under it.
Column {
    id: tile

    property int coverType: 0
    property string itemId: ""
    property string coverArtId: ""
    property string songTitle: ""
    property string album: ""
    property string artist: ""
    property string title: ""
    property string subtitle: ""
    property real size: 120
    property real radius: 8
    property bool centred: false
    property bool delayLoad: false
    property Component placeholder: defaultPlaceholder

    width: size
    spacing: 6

    Component {
        id: defaultPlaceholder
        Rectangle {
            radius: tile.radius
            color: "#FFE0E0E0"
            Label {
                anchors.centerIn: parent
                text: "\u266B"
                font.pixelSize: tile.size * 0.6
                color: Shell.theme.primary
            }
        }
    }

    CoverImage {
        objectName: "tileCover"
        anchors.horizontalCenter: tile.centred ? parent.horizontalCenter : undefined
        coverType: tile.coverType
        itemId: tile.itemId
        coverArtId: tile.coverArtId
        songTitle: tile.songTitle
        album: tile.album
        artist: tile.artist
        delayLoad: tile.delayLoad
        size: tile.size
        cornerRadius: tile.radius
        contain: true
        placeholder: tile.placeholder
    }
    Label {
        objectName: "tileTitle"
        width: tile.size
        text: tile.title
        textFormat: Text.PlainText
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: tile.centred ? Text.AlignHCenter : Text.AlignLeft
        color: Shell.theme.onSurface
    }
    Label {
        objectName: "tileSubtitle"
        visible: tile.subtitle !== ""
        width: tile.size
        text: tile.subtitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 12
        horizontalAlignment: tile.centred ? Text.AlignHCenter : Text.AlignLeft
        color: Shell.theme.dark ? "#FFBDBDBD" : "#FF616161"
    }
}
