import QtQuick
import QtQuick.Controls
import Tolvane

// The now-playing screen of TV mode, driven by the remote's arrows, Select
// and Back: the song and its lyrics, the similar songs or the queue, above a
// control panel that slides away after 15 s without a key while the song is
// shown, leaving a time strip.
FocusScope {
    id: page

    property string routeTitle: ""
    // As a tab of the TV home: kept alive, active while its tab is selected,
    // with the tab bar's height kept free above the lyrics.
    property bool isTab: false
    property bool active: true
    property real topInset: 0
    readonly property var bar: NowPlaying.bar
    readonly property var suggestions: Shell.frame.similarSongs
    readonly property bool controlsHidden: model.controlsHidden
    // Inside the desktop frame its control bar lies along the bottom edge.
    readonly property real frameBarSpace: !page.isTab && NowPlaying.bar.hasQueue ? 67 : 0
    // Focus leaves the page upwards (and Back on a tab).
    signal up()
    signal controlsShownOrHidden(bool hidden)

    objectName: "tvNowPlayingPage"
    focus: true

    NowPlayingController {
        id: model
        tvForm: true
        services: NowPlaying
        active: page.active
        onScreen: page.visible && page.width > 0 && page.height > 0
        onFocusPlayPause: playButton.forceActiveFocus()
        onControlsHiddenChanged: hidden => page.controlsShownOrHidden(hidden)
    }

    function sectionNode() {
        return model.section === 1 ? similarList : model.section === 2 ? queueList : tile
    }
    function leaveUp() {
        page.up()
    }

    // As a tab it only marks the button as its choice: the tab's scope gives
    // it the focus once the tab is entered, never while the tab is hidden.
    Component.onCompleted: {
        if (page.isTab)
            playButton.focus = true
        else
            playButton.forceActiveFocus()
    }
    // Every key released in the window brings the controls back and restarts
    // the 15 s, also those the controls' navigation takes.
    readonly property var hostWindow: Window.window
    onHostWindowChanged: model.watchKeysOf(hostWindow)

    Keys.onReleased: event => {
        if (event.key === Qt.Key_Back || event.key === Qt.Key_Escape) {
            if (page.isTab)
                page.up()
            else
                Shell.router.pop()
            event.accepted = true
        }
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Back || event.key === Qt.Key_Escape)
            event.accepted = true
    }

    Rectangle { anchors.fill: parent; color: "black" }
    CoverCrossfadeBackground {
        anchors.fill: parent
        model: NowPlaying.panel.blurredCover
    }
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.6 }

    Item {
        id: content
        objectName: "tvNowPlayingContent"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (page.height - page.frameBarSpace - height) / 2)
        width: Math.min(1400, page.width - 64)
        height: Math.min(800, page.height - page.frameBarSpace)
        readonly property real panelSpace: controls.height

        // The song and its lyrics.
        Row {
            id: songSection
            objectName: "tvNowPlayingSong"
            anchors.fill: parent
            visible: model.section === 0
            Item {
                width: parent.width / 2
                height: parent.height
                SongInfoTile {
                    id: tile
                    objectName: "tvNowPlayingSongTile"
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -Math.max(0, content.panelSpace - 20) / 2
                    readonly property real coverSize:
                        Math.max(120, Math.min(parent.width - 80, parent.height - Math.max(0, content.panelSpace - 20) * 2 - 160))
                    height: coverSize + linksHeight
                    objectNamePrefix: "tvNowPlaying"
                    title: page.bar.title
                    album: page.bar.album
                    artist: page.bar.artist
                    coverSource: page.bar.coverUrl
                    lookUpCover: false
                    current: true
                    replaceOnNavigate: !page.isTab
                    songInfoLocation: page.bar.queueSongInfoLocation(page.bar.currentIndex)
                    albumLocation: page.bar.queueAlbumLocation(page.bar.currentIndex)
                    onArtistActivated: page.bar.openArtist()
                    onEdgeKey: key => {
                        if (key === Qt.Key_Up)
                            page.leaveUp()
                        else if (key === Qt.Key_Down)
                            favouriteButton.forceActiveFocus()
                    }
                }
            }
            LyricsView {
                objectName: "tvNowPlayingLyrics"
                width: parent.width / 2
                y: model.controlsHidden ? 0 : Math.max(0, page.topInset - 8)
                height: parent.height - y - (model.controlsHidden ? 0 : Math.max(0, content.panelSpace - 48))
                landscape: true
                tvMode: true
                accentColor: NowPlaying.lyricAccent
            }
        }

        // The similar songs, one tile each; Select on a cover plays one. The
        // tiles walk with Left and Right as the queue's do.
        FocusScope {
            id: similarList
            objectName: "tvSimilarSongs"
            // The entry that holds or last held the focus.
            property int focusedIndex: 0
            readonly property alias count: similarView.count
            // New suggestions: back to the first tile.
            readonly property string firstRowId: page.suggestions.firstSimilarRowId
            onFirstRowIdChanged: {
                focusedIndex = 0
                similarView.positionViewAtBeginning()
            }
            anchors.fill: parent
            anchors.topMargin: 40
            anchors.bottomMargin: content.panelSpace
            visible: model.section === 1

            function focusEntry(index) {
                similarView.currentIndex = index
                similarView.positionViewAtIndex(index, ListView.Contain)
                if (similarView.currentItem)
                    similarView.currentItem.forceActiveFocus()
            }
            function edgeKey(key) {
                const r = NowPlaying.tvQueueKey(key, focusedIndex, similarView.count)
                if (r.up) {
                    page.leaveUp()
                } else if (r.toControls) {
                    favouriteButton.forceActiveFocus()
                } else if (r.scrollToStart) {
                    similarView.positionViewAtBeginning()
                    focusEntry(0)
                    similarView.positionViewAtBeginning()
                } else if (r.moveFocus) {
                    focusedIndex = r.focusedIndex
                    focusEntry(focusedIndex)
                }
            }
            // Entering the group goes on to the entry that last had the focus.
            onActiveFocusChanged: {
                if (activeFocus && similarView.count > 0
                        && !(similarView.currentItem && similarView.currentItem.activeFocus))
                    focusEntry(Math.min(focusedIndex, similarView.count - 1))
            }

            ListView {
                id: similarView
                objectName: "tvSimilarSongsList"
                anchors.fill: parent
                orientation: ListView.Horizontal
                spacing: 24
                leftMargin: 16
                rightMargin: 16
                clip: true
                keyNavigationEnabled: false
                highlightMoveDuration: 150
                cacheBuffer: 2000
                model: page.suggestions.allSimilarRows
                delegate: SongInfoTile {
                    readonly property int index: model.index
                    title: model.title
                    artist: model.artist
                    album: model.album
                    itemId: model.songId
                    coverArtId: model.coverArtId
                    current: model.rowId === page.bar.songId
                    height: similarView.height
                    objectNamePrefix: "tvSimilarEntry" + index
                    focusedEntry: index === similarList.focusedIndex
                    replaceOnNavigate: !page.isTab
                    hasTap: true
                    songInfoLocation: page.bar.songInfoLocationOf(model.songId)
                    albumLocation: page.bar.albumLocationOf(model.album, model.year, model.albumId)
                    onEdgeKey: key => similarList.edgeKey(key)
                    onTapped: page.suggestions.playSuggestion(true, index)
                    onArtistActivated: page.bar.openArtistOf(model.songId)
                    onActiveFocusChanged: if (activeFocus) similarList.focusedIndex = index
                }
            }
            Label {
                anchors.centerIn: parent
                visible: similarView.count === 0
                text: qsTr("No Data")
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 20
            }
        }

        // The play queue; Select on a cover plays that entry.
        TvPlayQueuePanel {
            id: queueList
            anchors.fill: parent
            anchors.topMargin: 40
            anchors.bottomMargin: content.panelSpace
            visible: model.section === 2
            focusedIndex: Math.max(0, page.bar.currentIndex)
            replaceOnNavigate: !page.isTab
            onUp: page.leaveUp()
            onToControls: favouriteButton.forceActiveFocus()
        }
    }

    // The control panel along the bottom edge, on a backdrop fading upwards.
    Item {
        id: controls
        objectName: "tvNowPlayingControls"
        width: page.width
        height: controlColumn.implicitHeight + 48
        y: page.height - page.frameBarSpace - (model.controlsHidden ? -page.frameBarSpace : height)
        Behavior on y { NumberAnimation { duration: 200 } }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.35; color: "#8A000000" }
                GradientStop { position: 1; color: "#8A000000" }
            }
        }

        Column {
            id: controlColumn
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: Math.min(1400, page.width - 64)
            spacing: 12

            Row {
                anchors.right: parent.right
                spacing: 12
                TvFocusButton {
                    id: favouriteButton
                    objectName: "tvFavourite"
                    glyph: page.bar.starred ? "\u2665" : "\u2661"
                    accessibleName: qsTr("Favorite")
                    onClicked: page.bar.toggleFavourite()
                    KeyNavigation.left: favouriteButton
                    KeyNavigation.right: playModeButton
                    KeyNavigation.down: seekBar
                    Keys.onUpPressed: event => { page.sectionNode().forceActiveFocus(); event.accepted = true }
                }
                TvFocusButton {
                    id: playModeButton
                    objectName: "tvPlayMode"
                    glyph: page.bar.playMode === 1 ? "\u292E" : page.bar.playMode === 2 ? "\u21BA\u2081" : "\u21BB"
                    accessibleName: page.bar.playModeText
                    onClicked: page.bar.cyclePlayMode()
                    KeyNavigation.left: favouriteButton
                    KeyNavigation.right: playModeButton
                    KeyNavigation.down: seekBar
                    Keys.onUpPressed: event => { page.sectionNode().forceActiveFocus(); event.accepted = true }
                }
            }

            // The seek bar: Left and Right move the pending position by 2 s,
            // Select goes there (and plays when paused).
            Item {
                id: seekBar
                objectName: "tvSeekBar"
                width: parent.width
                height: 36
                activeFocusOnTab: true
                onActiveFocusChanged: model.seekFocusChanged(activeFocus)
                Accessible.role: Accessible.Slider
                Accessible.name: qsTr("Progress")
                Accessible.focusable: true
                Accessible.focused: seekBar.activeFocus
                KeyNavigation.up: favouriteButton
                KeyNavigation.down: playButton
                Keys.onLeftPressed: event => { model.seekStep(-1); event.accepted = true }
                Keys.onRightPressed: event => { model.seekStep(1); event.accepted = true }
                Keys.onReturnPressed: event => { model.commitSeek(); event.accepted = true }
                Keys.onEnterPressed: event => { model.commitSeek(); event.accepted = true }
                Keys.onSelectPressed: event => { model.commitSeek(); event.accepted = true }

                Label {
                    id: pendingLabel
                    objectName: "tvSeekPending"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    text: model.pendingText
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                SeekBar {
                    anchors.left: pendingLabel.right
                    anchors.right: durationLabel.left
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    height: 24
                    position: model.pendingPositionMs
                    buffered: page.bar.bufferedMs
                    duration: page.bar.durationMs
                    seekable: page.bar.canSeek
                    lineHeight: 5
                    thumbRadius: 6
                    baseColor: seekBar.activeFocus ? "white" : "#3DFFFFFF"
                    Behavior on baseColor { ColorAnimation { duration: 200 } }
                    progressColor: seekBar.activeFocus ? Shell.theme.primary : "#FFBDBDBD"
                    bufferedColor: "transparent"
                    thumbColor: progressColor
                    onSeekRequested: ms => page.bar.seek(ms)
                }
                Label {
                    id: durationLabel
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    horizontalAlignment: Text.AlignRight
                    text: model.durationText
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 2
                    visible: seekBar.activeFocus
                    color: "transparent"
                }
            }

            Item {
                width: parent.width
                height: 56
                Row {
                    id: transport
                    spacing: 12
                    TvFocusButton {
                        id: previousButton
                        objectName: "tvPrevious"
                        glyph: "\u23EE"
                        accessibleName: qsTr("Previous")
                        onClicked: page.bar.previous()
                        KeyNavigation.left: previousButton
                        KeyNavigation.right: playButton
                        KeyNavigation.up: seekBar
                        KeyNavigation.down: previousButton
                    }
                    TvFocusButton {
                        id: playButton
                        objectName: "tvPlayPause"
                        glyph: page.bar.playing ? "\u275A\u275A" : "\u25B6"
                        accessibleName: page.bar.playing ? qsTr("Pause") : qsTr("Play")
                        enabled: page.bar.canSeek
                        onClicked: page.bar.togglePlay()
                        KeyNavigation.left: previousButton
                        KeyNavigation.right: nextButton
                        KeyNavigation.up: seekBar
                        KeyNavigation.down: playButton
                    }
                    TvFocusButton {
                        id: nextButton
                        objectName: "tvNext"
                        glyph: "\u23ED"
                        accessibleName: qsTr("Next")
                        onClicked: page.bar.next()
                        KeyNavigation.left: playButton
                        KeyNavigation.right: similarButton
                        KeyNavigation.up: seekBar
                        KeyNavigation.down: nextButton
                    }
                }
                Row {
                    objectName: "tvSleepStatus"
                    anchors.centerIn: parent
                    visible: model.sleepText !== ""
                    spacing: 6
                    Text {
                        text: "\u23F2"
                        color: "white"
                        font.pixelSize: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: model.sleepText
                        color: "white"
                        font.pixelSize: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    TvFocusButton {
                        id: similarButton
                        objectName: "tvSimilarSongsButton"
                        label: qsTr("Similar Songs")
                        selected: model.similarSelected
                        onClicked: model.toggleSection(1)
                        KeyNavigation.left: nextButton
                        KeyNavigation.right: queueButton
                        KeyNavigation.up: seekBar
                        KeyNavigation.down: similarButton
                    }
                    TvFocusButton {
                        id: queueButton
                        objectName: "tvPlayQueueButton"
                        label: qsTr("Play Queue")
                        selected: model.queueSelected
                        onClicked: model.toggleSection(2)
                        KeyNavigation.left: similarButton
                        KeyNavigation.right: queueButton
                        KeyNavigation.up: seekBar
                        KeyNavigation.down: queueButton
                    }
                }
            }
        }
    }

    // The time strip, while the controls are away.
    Item {
        id: timeStrip
        objectName: "tvTimeStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.bottomMargin: 32 + page.frameBarSpace
        height: timeRow.height + 12
        opacity: model.controlsHidden ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Row {
            id: timeRow
            spacing: 4
            Label {
                objectName: "tvTimePosition"
                text: model.positionText + "/"
                color: "white"
                font.pixelSize: 30
                anchors.baseline: durationText.baseline
            }
            Label {
                id: durationText
                text: model.durationText
                color: Qt.rgba(1, 1, 1, 0.8)
                font.pixelSize: 18
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 4
            color: Qt.rgba(1, 1, 1, 0.2)
            Rectangle {
                height: parent.height
                objectName: "tvTimePlayed"
                width: parent.width * model.playedFraction
                color: NowPlaying.playedColor.a > 0 ? NowPlaying.playedColor : Shell.theme.primary
                Behavior on width { NumberAnimation { duration: 200 } }
            }
        }
    }
}
