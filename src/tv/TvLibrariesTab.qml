import QtQuick
import QtQuick.Controls
import Tolvane

// The Libraries tab of the TV home: a side menu of six sections and the page
// of the section chosen (the servers, all songs, albums, artists, the root
// folder, genres). Right from the menu enters the page shown; Left at a
// page's edge returns to the menu; Up and the outer edges go to the home.
FocusScope {
    id: tab
    objectName: "tvLibrariesTab"

    // The height of the tab bar above the tab.
    property real topPadding: 0
    // A key the tab leaves to the home.
    signal key(int qtKey)
    readonly property alias menu: menu
    readonly property alias sections: sections

    TvLibrariesModel {
        id: sections
    }
    // The focus memory the menu and the pages share.
    TvTabState {
        id: focusState
    }

    function passOn(key) {
        tab.key(key)
        return true
    }
    function pageRow(page) {
        return pages.children[page]
    }
    function enterMenu() {
        menu.enter(sections.currentPage)
    }
    function enterPage(page) {
        const row = tab.pageRow(page)
        if (row)
            row.enter(-1)
    }
    function edge(menuFocused, key) {
        switch (TvFocusRules.librariesEdge(menuFocused, key)) {
        case TvFocusRules.FocusPage:
            tab.enterPage(sections.currentPage)
            return true
        case TvFocusRules.FocusMenu:
            tab.enterMenu()
            return true
        case TvFocusRules.PassOn:
            return tab.passOn(key)
        default:
            return false
        }
    }

    // Back anywhere in the tab goes to the tab bar, on its release.
    Keys.onPressed: event => {
        event.accepted = TvKeys.isBack(event.key)
    }
    Keys.onReleased: event => {
        if (TvKeys.isBack(event.key) && !event.isAutoRepeat) {
            tab.passOn(event.key)
            event.accepted = true
        }
    }
    property bool entered: false
    onActiveFocusChanged: {
        if (activeFocus && !entered) {
            entered = true
            // Only while the focus is still here: a page pushed meanwhile keeps it.
            Qt.callLater(() => { if (tab.activeFocus) tab.enterMenu() })
        }
    }

    TvEdgeRow {
        id: menu
        objectName: "tvLibrariesMenu"
        x: 0
        y: tab.topPadding + 20
        width: 220
        height: parent.height - y
        tabState: focusState
        edgeAction: key => tab.edge(true, key)
        focus: true

        Column {
            id: menuColumn
            width: parent.width
            Repeater {
                model: sections.sections
                delegate: TvLibraryMenuEntry {
                    required title
                    required property int tag
                    objectName: "tvMenuEntry" + tag
                    TvFocus.position: tag
                    selected: sections.currentPage === tag
                    focus: tag === sections.currentPage
                    onActivated: sections.currentPage = tag
                }
            }
        }
    }

    Item {
        id: pages
        x: menu.width
        y: menu.y
        width: parent.width - menu.width
        height: parent.height - y

        Repeater {
            model: TvLibrariesModel.Genres + 1
            delegate: TvEdgeRow {
                id: pageRow
                required property int index
                objectName: "tvLibrariesPage" + index
                width: pages.width
                height: pages.height
                tabState: focusState
                visible: sections.currentPage === index
                // Built when first shown, kept afterwards.
                property bool shown: visible
                onVisibleChanged: if (visible) shown = true
                edgeAction: key => tab.edge(false, key)
                // A row without a page yet is left alone.
                activeFocusOnTab: false

                Loader {
                    anchors.fill: parent
                    active: pageRow.shown
                    focus: true
                    sourceComponent: [libraryList, allSongs, albums, artists, folders, genres][pageRow.index]
                }
            }
        }
    }

    Component {
        id: libraryList
        TvLibraryListPage { focus: true }
    }
    Component {
        id: allSongs
        TvSongsPage { embedded: true; source: sections.songsSource; focus: true }
    }
    Component {
        id: albums
        TvAlbumsPage { embedded: true; focus: true }
    }
    Component {
        id: artists
        TvArtistsPage { focus: true }
    }
    Component {
        id: folders
        TvSongsPage { embedded: true; source: sections.folderSource; focus: true }
    }
    Component {
        id: genres
        GenresPage { focus: true }
    }
}
