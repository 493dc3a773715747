import QtQuick
import QtQuick.Controls
import Tolvane

// The library's albums as a grid of covers, 100 a page, with the search
// field, the one filter and the sort menu; or the albums of one genre.
PageFrame {
    id: page

    property string routeTitle: ""
    property genreRoute routeArguments

    title: pageModel.title
    desktopActions: pageModel.scoped ? [] : [{
        label: qsTr("Sort Method"),
        icon: "\u21C5",
        action: () => sortMenu.popup()
    }]

    AlbumsPageModel {
        id: pageModel
        browse: Browse
        genre: page.routeArguments
    }

    SortMenu {
        id: sortMenu
        objectName: "albumSortMenu"
        entries: pageModel.sortMenu
        x: page.width - width - 8
        y: 0
        function popup() { open() }
        onChosen: sort => pageModel.chooseAlbumSort(sort)
    }

    ChoiceMenu {
        id: filterMenu
        objectName: "albumFilterMenu"
        entries: pageModel.filterMenu
        onChosen: key => {
            if (pageModel.chooseFilterMenu(key))
                sheetTimer.openSheet(key)
        }
    }

    // The sheet opens once the menu has closed.
    Timer {
        id: sheetTimer
        interval: 200
        property string sheet: ""
        function openSheet(key) {
            sheet = key
            restart()
        }
        onTriggered: Shell.frame.overlayPanel.show(sheetComponent, false, {
            entries: pageModel.sheetEntries,
            sheet: sheet,
            title: sheet === "rating" ? qsTr("Filter by Rating")
                : sheet === "decade" ? qsTr("Filter by Decade")
                : qsTr("Filter by Album Type")
        })
    }
    Component {
        id: sheetComponent
        ActionSheet {
            property string sheet: ""
            onSelected: index => {
                Shell.frame.overlayPanel.hide(index)
                pageModel.chooseSheetRow(sheet, index)
            }
        }
    }

    GridView {
        id: grid
        objectName: "albumGrid"
        anchors.fill: parent
        anchors.leftMargin: 16
        readonly property real available: page.width
        readonly property int columns: Math.max(1, Math.floor((available - 32) / 108))
        readonly property real tileWidth: (available - 32 - 16 * (columns - 1)) / columns
        cellWidth: tileWidth + 16
        cellHeight: tileWidth + 44 + 8
        clip: true
        model: pageModel.albums
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: page.title

        function askForMore() {
            if (contentY + height + 50 >= originY + contentHeight)
                pageModel.loadNextPage()
        }
        onContentYChanged: askForMore()
        onContentHeightChanged: askForMore()

        header: Item {
            width: grid.available - 32
            height: pageModel.showSearchRow ? 38 + 16 : 16
            Row {
                visible: pageModel.showSearchRow
                y: 8
                width: parent.width
                height: 38
                spacing: 8
                BrowseSearchField {
                    id: search
                    objectName: "albumSearch"
                    width: parent.width - (filterButton.visible ? filterButton.width + 8 : 0)
                    placeholderText: qsTr("Search Album/Artist")
                    text: pageModel.searchText
                    onTextEdited: pageModel.searchText = text
                    onCleared: pageModel.clearSearch()
                }
                ToolButton {
                    id: filterButton
                    objectName: "albumFilterButton"
                    visible: pageModel.showFilterButton
                    width: 38
                    height: 38
                    text: pageModel.filterChosen ? "\u25BC" : "\u25BD"
                    palette.buttonText: pageModel.filterChosen ? Shell.theme.primary : Shell.theme.onSurface
                    Accessible.name: qsTr("Filter")
                    onClicked: filterMenu.popup(filterButton, 0, filterButton.height)
                }
            }
        }

        delegate: Item {
            id: tile
            required property int index
            required property string albumId
            required property string title
            required property string subtitle
            required property string coverArtId
            objectName: "albumTile"
            width: grid.cellWidth
            height: grid.cellHeight
            Accessible.role: Accessible.Button
            Accessible.name: tile.title

            CoverTile {
                size: grid.tileWidth
                radius: 5
                coverType: 0
                itemId: tile.albumId
                coverArtId: tile.coverArtId
                album: tile.title
                artist: tile.subtitle
                title: tile.title
                subtitle: tile.subtitle
            }
            TapHandler {
                onTapped: pageModel.openAlbum(tile.index)
            }
        }

        footer: ListStatusFooter {
            width: grid.available - 32
            list: pageModel.albums
            padForControlBar: true
        }
    }
}
