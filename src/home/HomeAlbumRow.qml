import QtQuick
import QtQuick.Controls
import Tolvane

// One titled row of the home page: album tiles (or songs by their album's
// cover) that scroll sideways. Empty, it takes no room, or shows "No Data"
// where it is asked to.
Column {
    id: row

    property string title: ""
    property ListModelBase tiles: null
    property int section: 0
    property HomeViewModel home: null
    property bool showEmpty: false
    readonly property bool hasTiles: tiles !== null && tiles.count > 0
    // The tiles' height: 170, or more when the fonts make a tile taller.
    property real tileHeight: 170

    spacing: 8
    visible: hasTiles || showEmpty

    Label {
        text: row.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 18
        color: Shell.theme.onSurface
    }

    Item {
        objectName: "homeRowEmpty"
        visible: !row.hasTiles
        width: parent.width
        height: 221
        Label {
            anchors.centerIn: parent
            text: qsTr("No Data")
            color: Shell.theme.onSurfaceVariant
        }
    }

    ListView {
        id: list
        visible: row.hasTiles
        width: parent.width
        // The bar runs under the tiles, not over their artist line.
        height: row.tileHeight + bar.height
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.tiles
        ScrollBar.horizontal: ScrollBar {
            id: bar
            objectName: "homeRowScrollBar"
        }
        delegate: Item {
            id: tile
            required property int index
            required property string title
            required property string subtitle
            required property string album
            required property string albumId
            required property string coverArtId
            required property string coverArtist
            objectName: "homeTile"
            width: 120
            height: Math.max(170, cover.implicitHeight)
            onHeightChanged: if (height > row.tileHeight) row.tileHeight = height
            Accessible.role: Accessible.Button
            Accessible.name: tile.title

            CoverTile {
                id: cover
                size: 120
                radius: 5
                itemId: tile.albumId
                coverArtId: tile.coverArtId
                album: tile.album
                artist: tile.coverArtist
                title: tile.title
                subtitle: tile.subtitle
            }
            TapHandler {
                onTapped: {
                    const location = row.home.albumLocation(row.section, tile.index)
                    if (location !== "")
                        Shell.router.go(location)
                    else
                        row.home.playSong(row.section, tile.index)
                }
            }
        }
    }
}
