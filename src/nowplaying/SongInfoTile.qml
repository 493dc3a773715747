import QtQuick
import QtQuick.Controls
import Tolvane

// A song for the remote: its cover above the title, album and artist links,
// one column of four focus cells. The cover is a cell only where the tile can
// be played (`hasTap`); it grows and shows a play or pause mark while the
// tile is its list's focused entry. Arrow keys move between the cells; at an
// edge the tile either keeps the focus or hands the key to its list.
FocusScope {
    id: tile

    property string title: ""
    property string album: ""
    property string artist: ""
    property string itemId: ""
    property string coverArtId: ""
    // The song's own cover file; without one the tile looks its cover up
    // unless told not to (then the stand-in shows).
    property url coverSource: ""
    property bool lookUpCover: true
    // This is the song that plays now.
    property bool current: false
    property bool focusedEntry: false
    property bool replaceOnNavigate: false
    property bool hasTap: false
    property string songInfoLocation: ""
    property string albumLocation: ""
    property string objectNamePrefix: "songTile"
    // The focused cell, recorded once the focus settled: row 0 cover, 1
    // title, 2 album, 3 artist; -1 none yet.
    readonly property int focusRow: cells.recorded ? cells.focusRow : -1
    readonly property int focusColumn: cells.recorded ? cells.focusColumn : -1
    readonly property bool titleFocused: titleLink.activeFocus
    property real measuredHeight: 0
    readonly property real linksHeight: links.implicitHeight + 8
    signal edgeKey(int key)
    signal tapped()
    signal artistActivated()
    signal extentMeasured(real height)

    width: measuredHeight

    function cell(row) {
        return row === 0 ? coverCell : row === 1 ? titleLink : row === 2 ? albumLink : artistLink
    }
    function cellFocused(focused) {
        cells.rememberFocusedCell(focused)
    }
    // The row that has the focus now; -1 when none does.
    function focusedRow() {
        for (let row = 0; row < 4; ++row) {
            if (cell(row).activeFocus)
                return row
        }
        return -1
    }
    function open(location) {
        if (location === "")
            return
        if (replaceOnNavigate)
            Shell.router.replace(location)
        else
            Shell.router.push(location)
    }
    function openArtist() {
        if (replaceOnNavigate && Shell.router.canPop())
            Shell.router.pop()
        tile.artistActivated()
    }
    // Arrows of any cell: the edges by the rule, else one cell up or down.
    function arrow(event) {
        const result = NowPlaying.songTileKey(event.key, focusRow, focusColumn, hasTap)
        if (result === 1) {
            event.accepted = true
            tile.edgeKey(event.key)
        } else if (result === 2) {
            event.accepted = true
            cell(focusRow).forceActiveFocus()
        } else if (focusedRow() >= 0 && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            const next = focusedRow() + (event.key === Qt.Key_Up ? -1 : 1)
            if (next >= (hasTap ? 0 : 1) && next < 4) {
                event.accepted = true
                cell(next).forceActiveFocus()
            }
        }
    }

    FocusGrid {
        id: cells
        // Set once the first cell was recorded.
        property bool recorded: false
        rows: [[coverCell], [titleLink], [albumLink], [artistLink]]
        onFocusChanged: recorded = true
    }

    // Focus enters at the cover, or from below at the artist.
    onActiveFocusChanged: {
        if (activeFocus && !coverCell.activeFocus && !titleLink.activeFocus && !albumLink.activeFocus
                && !artistLink.activeFocus)
            (hasTap ? coverCell : artistLink).forceActiveFocus()
    }

    Item {
        id: coverCell
        objectName: tile.objectNamePrefix + "Cover"
        width: tile.width
        height: Math.max(0, tile.height - tile.linksHeight)
        activeFocusOnTab: tile.hasTap
        readonly property bool grown: tile.focusedEntry && activeFocus
        onActiveFocusChanged: tile.cellFocused(activeFocus)
        onHeightChanged: measure.restart()
        Component.onCompleted: measure.restart()
        Keys.onPressed: event => tile.arrow(event)
        Keys.onReturnPressed: tile.tapped()
        Keys.onEnterPressed: tile.tapped()
        Keys.onSelectPressed: tile.tapped()
        Accessible.role: Accessible.Button
        Accessible.name: tile.current && NowPlaying.bar.playing ? qsTr("Pause") + " " + tile.title
                                                               : qsTr("Play") + " " + tile.title
        Accessible.focusable: tile.hasTap
        Accessible.onPressAction: tile.tapped()

        // Told after the frame, and only when the height moved by more than 10 px.
        Timer {
            id: measure
            interval: 0
            onTriggered: {
                if (Math.abs(coverCell.height - tile.measuredHeight) > 10) {
                    tile.measuredHeight = coverCell.height
                    tile.extentMeasured(coverCell.height)
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: tile.measuredHeight > 0
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.1)
            clip: true
            Item {
                id: coverBox
                anchors.fill: parent
                anchors.margins: coverCell.grown ? 4 : 12
                Behavior on anchors.margins { NumberAnimation { duration: 200 } }
                SongCover {
                    anchors.fill: parent
                    visible: tile.coverSource.toString() !== "" || !tile.lookUpCover
                    radius: 8
                    source: tile.coverSource
                }
                CoverImage {
                    anchors.fill: parent
                    visible: tile.coverSource.toString() === "" && tile.lookUpCover
                    size: width
                    cornerRadius: 8
                    contain: true
                    coverType: 2
                    itemId: tile.itemId
                    coverArtId: tile.coverArtId
                    songTitle: tile.title
                    album: tile.album
                    artist: tile.artist
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: coverCell.grown
                color: Qt.rgba(0, 0, 0, 0.4)
                Text {
                    anchors.centerIn: parent
                    text: tile.current && NowPlaying.bar.playing ? "\u275A\u275A" : "\u25B6"
                    color: "white"
                    font.pixelSize: 48
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: tile.hasTap
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.tapped()
        }
    }

    Column {
        id: links
        anchors.top: coverCell.bottom
        anchors.topMargin: 8
        width: tile.width
        spacing: 0

        Row {
            width: parent.width
            spacing: 4
            Text {
                id: playingMark
                objectName: tile.objectNamePrefix + "Playing"
                visible: tile.current && tile.hasTap
                anchors.verticalCenter: parent.verticalCenter
                text: "\u266B"
                color: titleLink.activeFocus ? "black" : "#FFE0E0E0"
                font.pixelSize: 16
                z: 1
            }
            HoverTextLink {
                id: titleLink
                objectName: tile.objectNamePrefix + "Title"
                width: parent.width - (playingMark.visible ? playingMark.width + 4 : 0)
                text: tile.title !== "" ? tile.title : qsTr("Unknown")
                bold: true
                pixelSize: 16
                onActiveFocusChanged: tile.cellFocused(activeFocus)
                Keys.onPressed: event => tile.arrow(event)
                onClicked: tile.open(tile.songInfoLocation)
            }
        }
        HoverTextLink {
            id: albumLink
            objectName: tile.objectNamePrefix + "Album"
            width: parent.width
            text: tile.album !== "" ? tile.album : qsTr("Unknown")
            onActiveFocusChanged: tile.cellFocused(activeFocus)
            Keys.onPressed: event => tile.arrow(event)
            onClicked: tile.open(tile.albumLocation)
        }
        HoverTextLink {
            id: artistLink
            objectName: tile.objectNamePrefix + "Artist"
            width: parent.width
            text: tile.artist !== "" ? tile.artist : qsTr("Unknown")
            onActiveFocusChanged: tile.cellFocused(activeFocus)
            Keys.onPressed: event => tile.arrow(event)
            onClicked: tile.openArtist()
        }
    }
}
