import QtQuick
import QtQuick.Controls
import Tolvane

// The remote's artist grid: round portraits 100 a page in index order; a
// portrait opens the artist's page.
FocusScope {
    id: page
    objectName: "tvArtistsPage"

    property string routeTitle: ""
    readonly property alias grid: grid

    ArtistsPageModel {
        id: pageModel
        paged: true
        browse: Browse
    }

    TvCardGrid {
        id: grid
        objectName: "tvArtistGrid"
        anchors.fill: parent
        focus: true
        model: pageModel.artists
        extraHeight: 36
        statusList: pageModel.artists
        onNearEnd: pageModel.loadNextPage()
        delegate: AlbumCard {
            id: card
            required property int index
            required property var model
            readonly property string name: model.name
            objectName: "tvArtistCard" + index
            width: grid.tileWidth
            // One height for the row, whatever its titles: the remote's
            // arrows compare the tiles' middles.
            height: grid.cellHeight
            focus: GridView.isCurrentItem
            TvFocus.position: index
            onActiveFocusChanged: if (activeFocus) grid.currentIndex = index
            coverType: 1
            cornerRadius: width / 2
            contain: false
            title: card.name
            itemId: card.model.itemId
            artist: card.name
            placeholder: Rectangle {
                radius: width / 2
                color: Shell.theme.primary
                Label {
                    anchors.centerIn: parent
                    text: pageModel.placeholderOf(card.name)
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 36
                    color: "white"
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: card.name
            onTapped: {
                pageModel.openArtist(card.index, "", true)
            }
        }
    }
}
