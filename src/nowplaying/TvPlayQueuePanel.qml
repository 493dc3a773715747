import QtQuick
import QtQuick.Controls
import Tolvane

// The play queue of the TV now-playing page: one song tile per entry in play
// order, walked with Left and Right; Select on a cover plays that entry (or
// pauses and resumes the current one). Up leaves for the page above, Down
// goes to the controls.
FocusScope {
    id: panel

    property bool replaceOnNavigate: false
    // The entry that holds or last held the focus.
    property int focusedIndex: 0
    readonly property alias list: list
    readonly property var bar: NowPlaying.bar
    signal up()
    signal toControls()

    objectName: "tvPlayQueue"

    function focusEntry(index) {
        list.currentIndex = index
        list.positionViewAtIndex(index, ListView.Contain)
        if (list.currentItem)
            list.currentItem.forceActiveFocus()
    }
    function edgeKey(key) {
        const r = NowPlaying.tvQueueKey(key, focusedIndex, list.count)
        if (r.up) {
            panel.up()
        } else if (r.toControls) {
            panel.toControls()
        } else if (r.scrollToStart) {
            list.positionViewAtBeginning()
            focusEntry(0)
            list.positionViewAtBeginning()
        } else if (r.moveFocus) {
            focusedIndex = r.focusedIndex
            focusEntry(focusedIndex)
        }
    }

    // Entering the group goes on to the entry that last had the focus.
    onActiveFocusChanged: {
        if (activeFocus && !(list.currentItem && list.currentItem.activeFocus))
            focusEntry(Math.min(focusedIndex, Math.max(0, list.count - 1)))
    }

    ListView {
        id: list
        objectName: "tvPlayQueueList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 24
        leftMargin: 16
        rightMargin: 16
        clip: true
        // The tiles take the arrows themselves.
        keyNavigationEnabled: false
        highlightMoveDuration: 150
        cacheBuffer: 2000
        model: panel.bar.queue
        delegate: SongInfoTile {
            id: entry
            // The rows' roles reach the tile's own properties of those names.
            readonly property int index: model.index
            title: model.title
            artist: model.artist
            album: model.album
            itemId: model.itemId
            coverArtId: model.coverArtId
            current: model.rowId === panel.bar.songId
            height: list.height
            objectNamePrefix: "tvQueueEntry" + index
            focusedEntry: index === panel.focusedIndex
            replaceOnNavigate: panel.replaceOnNavigate
            hasTap: true
            songInfoLocation: panel.bar.queueSongInfoLocation(index)
            albumLocation: panel.bar.queueAlbumLocation(index)
            onEdgeKey: key => panel.edgeKey(key)
            onTapped: panel.bar.playTvQueueRow(index)
            onArtistActivated: panel.bar.openQueueArtist(index)
            onActiveFocusChanged: if (activeFocus) panel.focusedIndex = index
        }
        Label {
            anchors.centerIn: parent
            visible: list.count === 0
            text: qsTr("No Data")
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 20
        }
    }
}
