import QtQuick
import QtQuick.Controls
import Tolvane

// The songs of one list source (the library's songs, a folder, the favourites,
// the local songs, a playlist, an album): the pinned header over the rows. A
// tap or a double tap on a row, or Enter on the focused row, plays the list
// from that song; the page model decides which.
PageFrame {
    id: page

    property string routeTitle: ""
    property var routeArguments: ({})

    title: pageModel.title !== "" ? pageModel.title : routeTitle

    SongListPageModel {
        id: pageModel
        lists: SongLists
        actions: Shell.songActions
        arguments: page.routeArguments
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
        headerPositioning: ListView.OverlayHeader
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        // Within a screen of its end the list asks for the next page, and asks
        // again when rows come while it still stands there.
        function askForMore() {
            if (pageModel.songs !== null && originY + contentHeight - (contentY + height) < height)
                pageModel.songs.loadMore()
        }
        onContentYChanged: askForMore()
        onContentHeightChanged: askForMore()
        onHeightChanged: askForMore()
        Accessible.role: Accessible.List
        Accessible.name: page.title

        // The row that takes the keyboard focus comes into view at once.
        onCurrentIndexChanged: if (activeFocus) positionViewAtIndex(currentIndex, ListView.Contain)
        Keys.onReturnPressed: pageModel.activateRow(currentIndex)
        Keys.onEnterPressed: pageModel.activateRow(currentIndex)

        header: Item {
            z: 2
            width: list.width
            height: 72
            SongListHeader {
                objectName: "songListHeader"
                width: parent.width
                height: 64
                total: pageModel.total
                shuffle: pageModel.shuffle
                multiSelect: pageModel.multiSelect
                allSelected: pageModel.allSelected
                onPlay: pageModel.playAll()
                onPlayModeToggled: pageModel.switchPlayMode()
                onMultiSelectToggled: pageModel.toggleMultiSelect()
                onSelectAll: pageModel.selectAll()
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
                multiSelect: pageModel.multiSelect
                showMore: !pageModel.multiSelect && !Shell.tvMode
                stillMark: pageModel.powerSaveMode
                focused: list.activeFocus && list.currentIndex === row.index
                onTapped: {
                    list.forceActiveFocus()
                    list.currentIndex = row.index
                    pageModel.tapRow(row.index)
                }
                onDoubleTapped: pageModel.doubleTapRow(row.index)
                onMoreClicked: pageModel.openSongMenu(row.index)
            }
            Loader {
                anchors.fill: parent
                active: row.isFolder
                sourceComponent: FolderTile {
                    objectName: "folderTile"
                    name: row.title
                    enabled: !pageModel.multiSelect
                    focused: list.activeFocus && list.currentIndex === row.index
                    onTapped: pageModel.tapRow(row.index)
                }
            }
        }

        footer: ListStatusFooter {
            width: ListView.view.width
            list: pageModel.songs
            padForControlBar: true
        }
    }

    EmptyStateView {
        objectName: "songListEmpty"
        anchors.fill: parent
        anchors.topMargin: 72
        visible: pageModel.empty
    }
}
