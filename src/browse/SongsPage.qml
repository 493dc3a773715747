import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvane

// The songs of one list source (the library's songs, a folder, the favourites,
// the local songs, a playlist, an album): the top bar with its "More" menu, the
// header with the cover, the pinned play bar, the search field with its filter
// menu, and the rows. A tap or a double tap on a row, or Enter on the focused
// row, plays the list from that song; the page model decides which, and which
// controls the source and the server allow.
PageFrame {
    id: page
    objectName: "songsPage"

    property string routeTitle: ""
    property songsRoute routeArguments

    title: pageModel.barTitle !== "" ? pageModel.barTitle : routeTitle
    desktopActions: [{ label: qsTr("More"), icon: "⋯", action: page.openMoreMenu }]

    function openMoreMenu() {
        if (pageModel.selection.active)
            return
        moreMenu.popup(page, page.width - moreMenu.width - 8, page.toolbarHeight)
    }
    // The search field lives in the list's header.
    property Item searchBox: null
    function takeSearchFocus() {
        if (searchBox && searchBox.activeFocus)
            list.forceActiveFocus()
    }

    Component.onDestruction: Shell.shortcuts.textInputFocused = false

    SongListPageModel {
        id: pageModel
        lists: SongLists
        actions: Shell.songActions
        route: page.routeArguments
        onSearchCleared: if (page.searchBox) page.searchBox.text = ""
        selection.bar: selectionBar
    }

    // Shown by the control bar while songs are selected, which takes it into
    // its own place; it stays the page's and goes with it. Here it is never drawn.
    Item {
        visible: false
        SongSelectionBar {
            id: selectionBar
            visible: pageModel.selection.active
            selection: pageModel.selection
        }
    }

    AppMenu {
        id: moreMenu
        objectName: "songsMoreMenu"
        width: 260

        MenuItem {
            id: menuHeader
            objectName: "songsMoreMenuHeader"
            height: 64
            enabled: pageModel.menuHeaderRefreshes
            Accessible.name: pageModel.menuHeaderRefreshes ? qsTr("Tap to refresh") : pageModel.title
            onTriggered: pageModel.chooseMoreEntry("refresh")
            contentItem: Row {
                spacing: 10
                CoverImage {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 44
                    cornerRadius: 6
                    itemId: pageModel.coverSource.length > 0 ? pageModel.coverSource[0] : ""
                    coverArtId: pageModel.coverSource.length > 1 ? pageModel.coverSource[1] : ""
                    album: pageModel.coverSource.length > 2 ? pageModel.coverSource[2] : ""
                    artist: pageModel.coverSource.length > 3 ? pageModel.coverSource[3] : ""
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: moreMenu.width - 44 - 10 - 32
                    Label {
                        width: parent.width
                        text: pageModel.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.bold: true
                        color: Shell.theme.onSurface
                    }
                    Label {
                        width: parent.width
                        text: pageModel.menuHeaderRefreshes ? "↻ " + qsTr("Tap to refresh") : pageModel.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Shell.theme.onSurfaceVariant
                    }
                }
            }
        }
        MenuSeparator {}
        Instantiator {
            model: pageModel.moreMenuEntries
            delegate: MenuItem {
                // `model` for the role enabled, which a menu item has as its own property.
                required property var model
                required property string key
                required property string label
                required property bool destructive
                objectName: "songsMore_" + key
                text: label
                enabled: model.enabled
                Material.foreground: destructive ? "#D32F2F" : Shell.theme.onSurface
                Accessible.name: label
                onTriggered: pageModel.chooseMoreEntry(key)
            }
            onObjectAdded: (index, object) => moreMenu.insertItem(index + 2, object)
            onObjectRemoved: (index, object) => moreMenu.removeItem(object)
        }
    }

    AppMenu {
        id: filterMenu
        objectName: "songsFilterMenu"
        Instantiator {
            model: pageModel.filterMenuEntries
            delegate: MenuItem {
                // `model` for the role enabled, which a menu item has as its own property.
                required property var model
                required property string key
                required property string label
                objectName: "songsFilter_" + key
                text: label
                enabled: model.enabled
                Accessible.name: label
                onTriggered: pageModel.chooseFilter(key)
            }
            onObjectAdded: (index, object) => filterMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => filterMenu.removeItem(object)
        }
    }

    Component {
        id: playBar
        SongListHeader {
            total: pageModel.total
            shuffle: pageModel.shuffle
            multiSelect: pageModel.selection.active
            allSelected: pageModel.selection.allSelected
            hasExtraAction: pageModel.showLocate
            extraActionIcon: "◎"
            extraActionName: qsTr("Locate")
            onPlay: pageModel.playAll()
            onPlayModeToggled: pageModel.switchPlayMode()
            onMultiSelectToggled: pageModel.selection.toggle()
            onSelectAll: pageModel.selection.selectAll()
            onExtraAction: {
                const row = pageModel.locateCurrentSong()
                if (row >= 0)
                    list.positionViewAtIndex(row, ListView.Beginning)
            }
        }
    }

    ListView {
        id: list
        objectName: "songList"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        model: pageModel.songs
        clip: true
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        headerPositioning: ListView.InlineHeader
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        // Within a screen of its end the list asks for the next page, and asks
        // again when rows come while it still stands there.
        function askForMore() {
            if (pageModel.songs !== null && originY + contentHeight - (contentY + height) < height)
                pageModel.songs.loadMore()
        }
        onContentYChanged: {
            askForMore()
            pageModel.setScrollOffset(contentY - originY)
        }
        onContentHeightChanged: askForMore()
        onHeightChanged: askForMore()
        Accessible.role: Accessible.List
        Accessible.name: page.title

        // The row that takes the keyboard focus comes into view at once.
        onCurrentIndexChanged: if (activeFocus) positionViewAtIndex(currentIndex, ListView.Contain)
        Keys.onReturnPressed: pageModel.rows.activate(currentIndex)
        Keys.onEnterPressed: pageModel.rows.activate(currentIndex)

        header: Column {
            id: listTop
            z: 2
            width: list.width

            Item {
                objectName: "songsPageHeader"
                width: parent.width
                height: 152

                CoverImage {
                    id: headerCover
                    objectName: "songsPageCover"
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    size: 120
                    cornerRadius: 8
                    itemId: pageModel.coverSource.length > 0 ? pageModel.coverSource[0] : ""
                    coverArtId: pageModel.coverSource.length > 1 ? pageModel.coverSource[1] : ""
                    album: pageModel.coverSource.length > 2 ? pageModel.coverSource[2] : ""
                    artist: pageModel.coverSource.length > 3 ? pageModel.coverSource[3] : ""
                }
                Column {
                    anchors.left: headerCover.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Label {
                        objectName: "songsPageTitle"
                        width: parent.width
                        text: pageModel.title
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: Math.round(20 * Shell.theme.textScale)
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Shell.theme.onSurface
                    }
                    Label {
                        objectName: "songsPageSubtitle"
                        width: parent.width
                        visible: text !== ""
                        text: pageModel.subtitle
                        textFormat: Text.PlainText
                        font.pixelSize: Math.round(14 * Shell.theme.textScale)
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        color: Shell.theme.onSurfaceVariant
                    }
                    StarRatingBar {
                        objectName: "albumRating"
                        visible: pageModel.showAlbumRating
                        value: pageModel.albumStars
                        allowHalf: pageModel.albumHalfStars
                        locked: pageModel.busy
                        onRated: stars => pageModel.rateAlbum(stars)
                    }
                }
            }

            Loader {
                objectName: "songListHeader"
                width: parent.width
                height: 64
                opacity: pageModel.headerCollapsed ? 0 : 1
                sourceComponent: playBar
            }

            Item {
                objectName: "songsSearchRow"
                visible: pageModel.searchRowShown
                width: parent.width
                height: visible ? 52 : 0

                TextField {
                    id: searchField
                    objectName: "songsSearchField"
                    anchors.left: parent.left
                    anchors.right: filterChip.visible ? filterChip.left : filterButton.visible ? filterButton.left : parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 32
                    rightPadding: clearButton.visible ? 36 : 12
                    readOnly: !pageModel.searchFieldEnabled
                    placeholderText: qsTr("Search Song/Album/Artist")
                    Accessible.name: placeholderText
                    onTextEdited: pageModel.searchText = text
                    onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
                    Keys.onEscapePressed: list.forceActiveFocus()
                    Component.onCompleted: page.searchBox = searchField

                    Label {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "⌕"
                        font.pixelSize: 16
                        color: Shell.theme.onSurfaceVariant
                    }
                    ToolButton {
                        id: clearButton
                        objectName: "songsSearchClear"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.text !== "" && pageModel.searchFieldEnabled
                        text: "✕"
                        palette.buttonText: Shell.theme.onSurfaceVariant
                        Accessible.name: qsTr("Clear")
                        onClicked: {
                            searchField.text = ""
                            pageModel.searchText = ""
                        }
                    }
                }
                Button {
                    id: filterChip
                    objectName: "songsFilterChip"
                    anchors.right: filterButton.visible ? filterButton.left : parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pageModel.filterLabel !== ""
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: pageModel.filterLabel + "  ✕"
                    Accessible.name: qsTr("Clear Filter") + " " + pageModel.filterLabel
                    onClicked: pageModel.chooseFilter("clear")
                }
                ToolButton {
                    id: filterButton
                    objectName: "songsFilterButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pageModel.filterMenuEnabled
                    // Filled while a filter is in force.
                    text: pageModel.filterLabel !== "" ? "▼" : "▽"
                    palette.buttonText: pageModel.filterLabel !== "" ? Shell.theme.primary : Shell.theme.onSurface
                    Accessible.name: qsTr("Filter")
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    onClicked: filterMenu.popup(filterButton, filterButton.width - filterMenu.width, filterButton.height)
                }
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property bool isFolder
            required property string title
            required property string subtitle
            required property string labels
            required property bool unknownDuration
            required property bool starMark
            required property bool cachedMark
            required property string discBadge
            required property string titleTone
            required property string numberTone
            required property bool current
            required property bool playing
            required property bool available
            required property bool selected

            width: ListView.view.width
            height: 64
            // A row kept for reuse is only culled by the view: hidden, it
            // leaves the accessibility tree too, or screen readers (and the
            // program tests) would still find songs the list no longer shows.
            property bool pooled: false
            visible: !pooled
            ListView.onPooled: pooled = true
            ListView.onReused: pooled = false

            SongTile {
                objectName: "songTile"
                anchors.fill: parent
                visible: !row.isFolder
                enabled: visible
                number: pageModel.rowNumber(row.index)
                numberTone: row.numberTone
                discBadge: row.discBadge
                title: row.title
                titleTone: row.titleTone
                subtitle: row.subtitle
                labels: row.labels
                unknownDuration: row.unknownDuration
                starMark: row.starMark
                cachedMark: row.cachedMark
                current: row.current
                playing: row.playing
                available: row.available
                selected: row.selected
                multiSelect: pageModel.selection.active
                showMore: !pageModel.selection.active && !Shell.tvMode
                stillMark: pageModel.powerSaveMode
                focused: list.activeFocus && list.currentIndex === row.index
                onTapped: {
                    page.takeSearchFocus()
                    list.forceActiveFocus()
                    list.currentIndex = row.index
                    pageModel.rows.tap(row.index)
                }
                onDoubleTapped: pageModel.rows.doubleTap(row.index)
                onMoreClicked: {
                    page.takeSearchFocus()
                    pageModel.rows.openMenu(row.index)
                }
            }
            Loader {
                anchors.fill: parent
                active: row.isFolder
                sourceComponent: FolderTile {
                    objectName: "folderTile"
                    name: row.title
                    enabled: !pageModel.selection.active
                    focused: list.activeFocus && list.currentIndex === row.index
                    onTapped: pageModel.rows.tap(row.index)
                }
            }
        }

        // An empty list shows only this footer: loading, else the end text;
        // a failed first load is not offered again from here.
        footer: ListStatusFooter {
            objectName: "songListFooter"
            width: ListView.view.width
            list: pageModel.songs
            failed: list !== null && list.failed && list.count > 0
            padForControlBar: true
        }
    }

    // The play bar stays at the top once the header has scrolled away.
    Loader {
        objectName: "pinnedSongListHeader"
        x: list.x
        width: list.width
        height: 64
        active: pageModel.headerCollapsed
        sourceComponent: playBar
    }
}
