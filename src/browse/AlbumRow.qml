import QtQuick
import QtQuick.Controls
import Tolvane

// A titled row of album covers that scrolls sideways; a tap tells the album's
// index, a tap on the title `titleTapped` (shown with a chevron when wanted).
Column {
    id: row

    property ListModelBase albums: null
    property bool titleLinks: false
    // The remote's form: larger title and row, focusable cards, no chevron.
    property bool tvForm: Shell.tvMode
    signal opened(int index)
    signal titleTapped()

    spacing: 8
    visible: albums !== null && albums.count > 0

    Label {
        objectName: "albumRowTitle"
        text: qsTr("Albums") + (row.titleLinks && !row.tvForm ? "  \u203A" : "")
        font.bold: true
        font.pixelSize: row.tvForm ? 24 : 16
        color: Shell.theme.onSurface
        TapHandler {
            enabled: row.titleLinks
            onTapped: row.titleTapped()
        }
    }
    ListView {
        objectName: "albumRow"
        width: parent.width
        height: row.tvForm ? 180 : 140
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.albums
        ScrollBar.horizontal: ScrollBar {}
        delegate: row.tvForm ? tvEntry : deskEntry
    }
    Component {
        id: tvEntry
        Item {
            id: card
            required property int index
            required property string albumId
            required property string title
            required property string subtitle
            required property string coverArtId
            objectName: "albumEntry"
            width: 120
            height: 180
            Accessible.role: Accessible.Button
            Accessible.name: card.title
            AlbumCard {
                y: 8
                width: 110
                coverType: 0
                itemId: card.albumId
                coverArtId: card.coverArtId
                album: card.title
                artist: card.subtitle
                title: card.title
                subtitle: card.subtitle
                onTapped: row.opened(card.index)
            }
        }
    }
    Component {
        id: deskEntry
        Item {
            id: entry
            required property int index
            required property string albumId
            required property string title
            required property string subtitle
            required property string coverArtId
            objectName: "albumEntry"
            width: 90
            height: 140
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            CoverTile {
                size: 90
                radius: 5
                coverType: 0
                itemId: entry.albumId
                coverArtId: entry.coverArtId
                album: entry.title
                artist: entry.subtitle
                title: entry.title
                subtitle: entry.subtitle
            }
            TapHandler {
                onTapped: row.opened(entry.index)
            }
        }
    }
}
