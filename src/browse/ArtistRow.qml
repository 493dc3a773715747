import QtQuick
import QtQuick.Controls
import Tolvane

// A titled row of artist portraits that scrolls sideways; a tap tells the
// artist's index and the portrait file it loaded.
Column {
    id: row

    property ListModelBase artists: null
    // The remote's form: larger title and row, focusable cards.
    property bool tvForm: Shell.tvMode
    property real rowHeight: tvForm ? 160 : 120
    signal opened(int index, url imageFile)

    spacing: 8
    visible: artists !== null && artists.count > 0

    Label {
        objectName: "artistRowTitle"
        text: qsTr("Artists")
        font.bold: true
        font.pixelSize: row.tvForm ? 24 : 16
        color: Shell.theme.onSurface
    }
    ListView {
        objectName: "artistRow"
        width: parent.width
        height: row.rowHeight
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.artists
        ScrollBar.horizontal: ScrollBar {}
        delegate: row.tvForm ? tvEntry : deskEntry
    }
    Component {
        id: tvEntry
        Item {
            id: card
            required property int index
            required property string itemId
            required property string name
            required property string imageUrl
            objectName: "artistEntry"
            width: 120
            height: row.rowHeight
            Accessible.role: Accessible.Button
            Accessible.name: card.name
            AlbumCard {
                id: tile
                y: 8
                width: 104
                coverType: 1
                itemId: card.itemId
                coverArtId: card.imageUrl
                artist: card.name
                title: card.name
                cornerRadius: 52
                contain: false
                onTapped: row.opened(card.index, tile.loadedFile)
            }
        }
    }
    Component {
        id: deskEntry
        Column {
            id: entry
            required property int index
            required property string itemId
            required property string name
            required property string imageUrl
            objectName: "artistEntry"
            width: 80
            spacing: 6
            Accessible.role: Accessible.Button
            Accessible.name: entry.name
            ArtistPortrait {
                id: portrait
                anchors.horizontalCenter: parent.horizontalCenter
                size: 70
                itemId: entry.itemId
                coverArtId: entry.imageUrl
                name: entry.name
            }
            Label {
                width: parent.width
                text: entry.name
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Shell.theme.onSurface
            }
            TapHandler {
                onTapped: row.opened(entry.index, portrait.loadedFile)
            }
        }
    }
}
