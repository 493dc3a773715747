import QtQuick
import QtQuick.Controls
import Tolvane

// The genres of the current server as coloured tiles; a tile opens the
// genre's albums or its detail page, by the server kind.
PageFrame {
    id: page

    property string routeTitle: ""

    title: qsTr("Genres")

    GenresPageModel {
        id: pageModel
        browse: Browse
        dark: Shell.theme.dark
    }

    GridView {
        id: grid
        objectName: "genreGrid"
        anchors.fill: parent
        readonly property int columns: Math.max(1, Math.floor(width / 160))
        cellWidth: width / columns
        cellHeight: 80
        clip: true
        focus: true
        keyNavigationEnabled: true
        model: pageModel.genres
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: page.title

        delegate: Item {
            id: tile
            required property int index
            required property string title
            required property color first
            required property color second
            readonly property bool focusedTile: grid.activeFocus && grid.currentIndex === index
            objectName: "genreTile"
            width: grid.cellWidth
            height: grid.cellHeight
            Accessible.role: Accessible.Button
            Accessible.name: tile.title
            clip: true
            // From the top-left corner to the bottom-right one: a vertical
            // gradient turned onto the tile's diagonal, as long as it.
            Rectangle {
                readonly property real diagonal: Math.sqrt(tile.width * tile.width + tile.height * tile.height)
                width: diagonal
                height: diagonal
                anchors.centerIn: parent
                rotation: -Math.atan2(tile.width, tile.height) * 180 / Math.PI
                gradient: Gradient {
                    GradientStop { position: 0; color: tile.first }
                    GradientStop { position: 1; color: tile.second }
                }
            }
            Label {
                anchors.fill: parent
                anchors.margins: 8
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.bold: tile.focusedTile
                color: tile.focusedTile ? "black" : (Shell.theme.dark ? "white" : "#DE000000")
            }
            TapHandler {
                onTapped: {
                    grid.currentIndex = tile.index
                    pageModel.openGenre(tile.index)
                }
            }
        }
        Keys.onReturnPressed: pageModel.openGenre(currentIndex)
        Keys.onEnterPressed: pageModel.openGenre(currentIndex)

        footer: ListStatusFooter {
            width: grid.width
            list: pageModel.genres
            padForControlBar: true
        }
    }
}
