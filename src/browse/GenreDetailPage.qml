import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvane

// One genre: its artists, its first albums by name and its songs, on one
// scrolling page.
PageFrame {
    id: page

    property string routeTitle: ""
    property genreRoute routeArguments

    title: pageModel.title

    GenreDetailModel {
        id: pageModel
        browse: Browse
        lists: SongLists
        actions: Shell.songActions
        genre: page.routeArguments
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

    // On the remote, playing from this page opens the now-playing page when
    // the queue asks for the panel.
    Component.onCompleted: if (Shell.tvMode) NowPlaying.bar.setPanelOpen(false)
    Connections {
        target: Shell.tvMode ? NowPlaying.bar : null
        function onPanelOpenChanged() {
            if (NowPlaying.bar.panelOpen && page.visible
                && Shell.router.currentLocation.startsWith("/genres/detail")) {
                NowPlaying.bar.setPanelOpen(false)
                Shell.router.pushNamed("nowPlaying")
            }
        }
    }

    ListView {
        id: list
        objectName: "genreSongs"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        clip: true
        model: pageModel.songs
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: page.title

        function askForMore() {
            if (pageModel.songs !== null && originY + contentHeight - (contentY + height) < height)
                pageModel.songs.loadMore()
        }
        onContentYChanged: askForMore()
        onContentHeightChanged: askForMore()

        // The rows above the songs grow as their answers come; until the user
        // scrolls, the page stays at its top.
        property bool userMoved: false
        onMovementStarted: userMoved = true

        header: Column {
            width: list.width
            spacing: 16
            onHeightChanged: if (!list.userMoved) Qt.callLater(list.positionViewAtBeginning)
            topPadding: 12
            bottomPadding: 8

            ArtistRow {
                width: parent.width
                artists: pageModel.artists
                onOpened: (index, file) => pageModel.openArtist(index, file, Shell.theme.dark)
            }
            AlbumRow {
                width: parent.width
                albums: pageModel.albums
                titleLinks: true
                onOpened: index => pageModel.openAlbum(index)
                onTitleTapped: pageModel.openAlbums()
            }
            Column {
                visible: pageModel.songs !== null && pageModel.songs.count > 0
                width: parent.width
                RowLayout {
                    width: parent.width
                    Label {
                        objectName: "genreSongsTitle"
                        Layout.fillWidth: true
                        text: qsTr("Songs")
                        font.bold: true
                        font.pixelSize: Shell.tvMode ? 24 : 16
                        color: Shell.theme.onSurface
                    }
                    Button {
                        objectName: "genreMultiSelect"
                        flat: true
                        visible: !Shell.tvMode
                        text: pageModel.selection.active ? qsTr("Finished") : qsTr("Multi Select")
                        onClicked: pageModel.selection.toggle()
                    }
                }
                Button {
                    visible: pageModel.selection.active
                    flat: true
                    text: (pageModel.selection.allSelected ? "\u2611 " : "\u2610 ") + qsTr("Select All")
                    onClicked: pageModel.selection.selectAll()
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
            height: row.isFolder ? 0 : 64

            SongTile {
                objectName: "songTile"
                anchors.fill: parent
                visible: !row.isFolder
                number: String(row.index + 1)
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
                onMoreClicked: pageModel.rows.openMenu(row.index)
                onTapped: {
                    list.forceActiveFocus()
                    pageModel.rows.tap(row.index)
                }
            }
        }

        footer: ListStatusFooter {
            width: ListView.view.width
            list: pageModel.songs
            padForControlBar: !pageModel.selection.active
        }
    }
}
