import QtQuick
import QtQuick.Controls
import Tolvane

// The remote's song list: all songs, a folder, an album, a playlist, the
// favourites, the local songs or the daily picks. Standalone (the songs
// route) it shows the cover panel with the two play buttons on the left;
// embedded in the Libraries tab the buttons sit above the list. Three rows
// for the remote: the cover panel, the header and the list.
FocusScope {
    id: page
    objectName: "tvSongsPage"
    focus: true

    property string routeTitle: ""
    property songsRoute routeArguments
    property bool embedded: false
    // Embedded: the source as texts; standalone it comes with the route.
    property var source: routeArguments.pageTexts
    readonly property alias pageModel: pageModel
    readonly property alias list: list

    // The focus memory the three rows share.
    TvTabState {
        id: focusState
    }
    TvSongsPageModel {
        id: pageModel
        lists: SongLists
        actions: Shell.songActions
        source: page.source
    }

    // Embedded, the first entry into the page picks its row.
    property bool entered: false
    onActiveFocusChanged: {
        if (activeFocus && !entered) {
            entered = true
            if (page.embedded)
                Qt.callLater(() => { if (page.activeFocus) page.enterPage() })
        }
    }

    Component.onCompleted: {
        NowPlaying.bar.setPanelOpen(false)
        if (!page.embedded) {
            entered = true
            Qt.callLater(page.enterPage)
        }
    }
    // Playing from the standalone page opens the now-playing page when the
    // queue asks for it (the "auto open" setting).
    Connections {
        target: NowPlaying.bar
        function onPanelOpenChanged() {
            if (NowPlaying.bar.panelOpen && !page.embedded && page.visible
                && Shell.router.currentLocation.startsWith("/songs")) {
                NowPlaying.bar.setPanelOpen(false)
                Shell.router.pushNamed("nowPlaying")
            }
        }
    }

    function rowItem(row) {
        return row === TvSongsPageModel.CoverRow ? coverRow : row === TvSongsPageModel.HeaderRow ? headerRow : listRow
    }
    // The first entry: the list for a folder, else the cover panel; embedded the header.
    function enterPage() {
        page.enterRow(pageModel.entryRow(page.embedded))
    }
    // A row entered the first time: the cover panel on the button of the
    // list's stored play mode, the others on their first tile; afterwards
    // each row keeps the tile it had.
    property var enteredRows: ({})
    function enterRow(row) {
        const item = row === 0 ? coverRow : row === 1 ? headerRow : listRow
        if (!item.visible)
            return false
        const first = !page.enteredRows[row]
        page.enteredRows[row] = true
        item.enter(first ? (row === 0 ? pageModel.coverEntryPosition : 0) : -1)
        return true
    }
    function edge(row, key) {
        switch (TvFocusRules.songsPageEdge(row, key, page.embedded)) {
        case TvFocusRules.FocusCover: return page.enterRow(0)
        case TvFocusRules.FocusHeader: return page.enterRow(1)
        case TvFocusRules.FocusList: return page.enterRow(2)
        default: break
        }
        // Standalone, Back leaves the page.
        if (!page.embedded && TvKeys.isBack(key)) {
            Shell.router.pop()
            return true
        }
        return false
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        visible: !page.embedded
        title: page.embedded ? "" : (page.source.pageTitle || "")
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: page.embedded ? 0 : 64

        TvEdgeRow {
            id: coverRow
            objectName: "tvSongsCoverPanel"
            visible: !page.embedded
            width: visible ? parent.width / 2 : 0
            height: parent.height
            tabState: focusState
            edgeAction: key => page.edge(0, key)
            readonly property real side: {
                const w = page.Window.window ? page.Window.window.width : page.width
                const h = page.Window.window ? page.Window.window.height : page.height
                const landscape = w >= h
                const s = landscape ? Math.max(0.25 * w, 0.5 * h) : Math.max(0.5 * w, 0.25 * h)
                return Math.min(s, width - 32, height - 96)
            }

            Rectangle {
                id: coverBox
                objectName: "tvSongsCover"
                x: (coverRow.width - width) / 2
                y: Math.max(0, (coverRow.height - height - 76) / 2)
                width: coverRow.side
                height: coverRow.side
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 2
                border.color: "#40000000"
                readonly property var cover: pageModel.coverSource
                Label {
                    anchors.centerIn: parent
                    visible: !coverImage.hasImage
                    text: "\u266B"
                    font.pixelSize: parent.width * 0.4
                    color: "#80FFFFFF"
                }
                CoverImage {
                    id: coverImage
                    anchors.fill: parent
                    anchors.margins: 2
                    size: width
                    cornerRadius: 8
                    contain: true
                    backgroundColor: "transparent"
                    itemId: coverBox.cover.length > 0 ? coverBox.cover[0] : ""
                    coverArtId: coverBox.cover.length > 1 ? coverBox.cover[1] : ""
                    album: coverBox.cover.length > 2 ? coverBox.cover[2] : ""
                    artist: coverBox.cover.length > 3 ? coverBox.cover[3] : ""
                    opacity: hasImage ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
            }
            TvFocusButton {
                id: coverPlayAll
                objectName: "tvSongsPlayAll"
                TvFocus.position: 0
                x: coverBox.x + (coverBox.width - width - coverShuffle.width - 8) / 2
                y: coverBox.y + coverBox.height + 20
                glyph: "\u25B6"
                label: qsTr("Play All")
                onClicked: pageModel.playWithMode(false)
            }
            TvFocusButton {
                id: coverShuffle
                objectName: "tvSongsShuffle"
                TvFocus.position: 1
                x: coverPlayAll.x + coverPlayAll.width + 8
                y: coverPlayAll.y
                glyph: "\u21C4"
                label: qsTr("Shuffle Play")
                onClicked: pageModel.playWithMode(true)
            }
        }

        Column {
            x: coverRow.width
            width: parent.width - coverRow.width
            height: parent.height

            TvEdgeRow {
                id: headerRow
                objectName: "tvSongsHeader"
                visible: page.embedded
                width: parent.width
                height: visible ? 72 : 0
                tabState: focusState
                edgeAction: key => page.edge(1, key)

                TvFocusButton {
                    objectName: "tvSongsHeaderPlayAll"
                    x: 16
                    y: 8
                    glyph: "\u25B6"
                    label: qsTr("Play All")
                    focus: true
                    onClicked: pageModel.playWithMode(false)
                }
                TvFocusButton {
                    objectName: "tvSongsHeaderShuffle"
                    x: 16 + parent.children[0].width + 8
                    y: 8
                    glyph: "\u21C4"
                    label: qsTr("Shuffle Play")
                    onClicked: pageModel.playWithMode(true)
                }
            }

            TvEdgeRow {
                id: listRow
                objectName: "tvSongsListRow"
                tabState: focusState
                width: parent.width
                height: parent.height - headerRow.height
                edgeAction: key => page.edge(2, key)

                ListView {
                    id: list
                    objectName: "tvSongList"
                    anchors.fill: parent
                    anchors.rightMargin: 16
                    focus: true
                    activeFocusOnTab: true
                    clip: true
                    model: pageModel.songs
                    keyNavigationEnabled: false
                    boundsBehavior: Flickable.StopAtBounds
                    header: Item { width: 1; height: 16 }
                    // Rows beyond either edge are made, so the remote can move into them.
                    cacheBuffer: 640
                    // Entered while still loading: the first row takes the focus when it comes.
                    onCountChanged: if (count > 0 && currentIndex < 0) currentIndex = 0

                    delegate: Item {
                        id: rowItem
                        required property int index
                        required property var model
                        width: ListView.view.width
                        height: 64
                        objectName: "tvSongRow" + index
                        activeFocusOnTab: true
                        focus: ListView.isCurrentItem
                        TvFocus.position: index
                        onActiveFocusChanged: if (activeFocus) list.currentIndex = index
                        Keys.onReturnPressed: pageModel.rows.activate(rowItem.index)
                        Keys.onEnterPressed: pageModel.rows.activate(rowItem.index)
                        Keys.onSelectPressed: pageModel.rows.activate(rowItem.index)
                        Accessible.role: Accessible.ListItem
                        Accessible.name: rowItem.model.title
                        property bool pooled: false
                        visible: !pooled
                        ListView.onPooled: pooled = true
                        ListView.onReused: pooled = false
                        readonly property bool focusedRow: rowItem.activeFocus

                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: rowItem.focusedRow ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
                            border.width: rowItem.focusedRow ? 2 : 0
                            border.color: "white"
                        }
                        SongTile {
                            objectName: "tvSongTile" + rowItem.index
                            anchors.fill: parent
                            visible: !rowItem.model.isFolder
                            enabled: visible
                            number: pageModel.rowNumber(rowItem.index)
                            numberTone: rowItem.model.numberTone
                            discBadge: rowItem.model.discBadge
                            title: rowItem.model.title
                            titleTone: rowItem.model.titleTone
                            subtitle: rowItem.model.subtitle
                            labels: rowItem.model.labels
                            unknownDuration: rowItem.model.unknownDuration
                            starMark: rowItem.model.starMark
                            cachedMark: rowItem.model.cachedMark
                            current: rowItem.model.current
                            playing: rowItem.model.playing
                            available: rowItem.model.available
                            selected: rowItem.model.selected
                            multiSelect: pageModel.selection.active
                            showMore: false
                            titleInk: "white"
                            detailInk: "#B3FFFFFF"
                            stillMark: pageModel.powerSaveMode
                            focused: rowItem.focusedRow
                            onTapped: {
                                rowItem.forceActiveFocus()
                                pageModel.rows.activate(rowItem.index)
                            }
                        }
                        Loader {
                            anchors.fill: parent
                            active: rowItem.model.isFolder
                            sourceComponent: FolderTile {
                                name: rowItem.model.title
                                enabled: !pageModel.selection.active
                                focused: rowItem.focusedRow
                                onTapped: pageModel.rows.activate(rowItem.index)
                            }
                        }
                    }

                    footer: ListStatusFooter {
                        width: ListView.view.width
                        visible: list.count === 0
                        height: visible ? implicitHeight : 0
                        list: pageModel.songs
                    }
                }
            }
        }
    }
}
