import QtQuick
import QtQuick.Controls
import Tolvane

// The remote's album grid: all albums 100 a page in the stored order, or the
// albums of one genre by name. The arrows move between the cards; a key at
// the grid's edge is left to the scope around it.
FocusScope {
    id: page
    objectName: "tvAlbumsPage"

    property string routeTitle: ""
    property genreRoute routeArguments
    // Inside the Libraries tab: no frame.
    property bool embedded: false
    readonly property alias grid: grid
    focus: true

    Component.onCompleted: if (!page.embedded) grid.forceActiveFocus()

    PageFrame {
        id: frame
        anchors.fill: parent
        visible: !page.embedded
        title: page.embedded ? "" : pageModel.title
    }

    AlbumsPageModel {
        id: pageModel
        browse: Browse
        genre: page.routeArguments
    }

    TvCardGrid {
        id: grid
        objectName: "tvAlbumGrid"
        anchors.fill: parent
        anchors.topMargin: page.embedded ? 0 : 64
        focus: true
        model: pageModel.albums
        extraHeight: 56
        statusList: pageModel.albums
        onNearEnd: pageModel.loadNextPage()
        delegate: AlbumCard {
            id: card
            required property int index
            required property var model
            objectName: "tvAlbumCard" + index
            width: grid.tileWidth
            // One height for the row, whatever its titles: the remote's
            // arrows compare the tiles' middles.
            height: grid.cellHeight
            focus: GridView.isCurrentItem
            TvFocus.position: index
            onActiveFocusChanged: if (activeFocus) grid.currentIndex = index
            coverType: 0
            cornerRadius: 6
            contain: true
            title: card.model.title
            subtitle: card.model.subtitle
            itemId: card.model.albumId
            coverArtId: card.model.coverArtId
            album: card.model.title
            artist: card.model.subtitle
            Accessible.role: Accessible.Button
            Accessible.name: card.model.title
            onTapped: {
                pageModel.openAlbum(card.index)
            }
        }
    }
}
