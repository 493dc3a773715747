import QtQuick
import QtQuick.Controls
import Tolvane

// The now-playing page: the blurred cover under a scrim, the tab bar, and the
// controls beside (landscape) or below (portrait) the tab view.
Item {
    id: page

    property string routeTitle: ""
    readonly property var bar: NowPlaying.bar
    readonly property bool landscape: Shell.frame.screenLayout.landscape

    NowPlayingController {
        id: controller
        services: NowPlaying
        wide: Shell.frame.screenLayout.isWide
        landscape: page.landscape
    }

    Rectangle { anchors.fill: parent; color: "black" }
    CoverCrossfadeBackground {
        anchors.fill: parent
        model: controller.blurredCover
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: Shell.theme.dark ? 0.6 : 0.3
    }

    // The header: the close button on the left, the casting flag on the
    // right, the tabs across the whole width (portrait) or the right half.
    Row {
        id: tabBar
        objectName: "nowPlayingTabs"
        x: page.landscape ? page.width * 3 / 4 - width / 2 : (page.width - width) / 2
        y: 12
        spacing: 24
        Repeater {
            model: controller.tabTitles
            delegate: Label {
                required property int index
                required property string title
                text: title
                color: index === controller.activeTabIndex ? "white" : Qt.rgba(1, 1, 1, 0.54)
                font.bold: index === controller.activeTabIndex
                font.pixelSize: 16
                Rectangle {
                    anchors.top: parent.bottom
                    anchors.topMargin: 4
                    width: parent.width
                    height: 2
                    color: "white"
                    visible: index === controller.activeTabIndex
                }
                Accessible.role: Accessible.PageTab
                Accessible.name: title
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controller.wide ? controller.twoTabsIndex = index : controller.threeTabsIndex = index
                }
            }
        }
    }
    Rectangle {
        objectName: "nowPlayingCasting"
        visible: Lyrics.casting
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 14
        width: castingText.width + 16
        height: 24
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.15)
        Text {
            id: castingText
            anchors.centerIn: parent
            text: qsTr("Casting")
            color: "white"
            font.pixelSize: 12
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    IconButton {
        x: 16
        y: 4
        glyph: "\u2304"
        glyphSize: 22
        foreground: "white"
        accessibleName: qsTr("Close")
        onClicked: {
            NowPlaying.bar.setPanelOpen(false)
            if (Shell.router.canPop())
                Shell.router.pop()
        }
    }

    Item {
        id: area
        anchors.top: tabBar.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: parent.width

        readonly property real sideWidth: page.landscape ? width / 2 : width
        readonly property var split: controller.wideSplit(height)

        // The tab view: suggestions, the cover, the lyrics; a sideways drag
        // changes the tab while the lyric view lets it. In the wide portrait
        // layout the cover tab shows the lyrics under the disc.
        Item {
            id: tabView
            objectName: "nowPlayingTabView"
            x: page.landscape ? area.sideWidth : 0
            width: area.sideWidth
            height: page.landscape ? area.height : area.height - controls.height
            clip: true
            readonly property int tab: controller.activeTabIndex
            readonly property int tabCount: controller.wide ? 2 : 3
            readonly property bool widePortrait: controller.wide && !page.landscape
            // Where each page sits among the tabs; -1: not a page of this layout.
            readonly property int coverPage: controller.wide && page.landscape ? -1 : 1
            readonly property int lyricsPage: controller.wide ? (page.landscape ? 1 : -1) : 2
            property real dragOffset: 0
            property bool dragging: false
            property real dragVelocity: 0

            function pageX(index) {
                return (index - tab) * width + dragOffset
            }
            function showTab(index) {
                if (controller.wide)
                    controller.twoTabsIndex = index
                else
                    controller.threeTabsIndex = index
            }

            Item {
                id: suggestionsPage
                width: tabView.width
                height: tabView.height
                x: tabView.pageX(0)
                visible: Math.abs(x) < tabView.width
                Behavior on x { enabled: !tabView.dragging; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                SuggestedSongsList {
                    objectName: "nowPlayingPageSuggestions"
                    anchors.fill: parent
                }
            }
            Item {
                id: coverPage
                width: tabView.width
                height: tabView.height
                x: tabView.pageX(Math.max(0, tabView.coverPage))
                visible: tabView.coverPage >= 0 && Math.abs(x) < tabView.width
                Behavior on x { enabled: !tabView.dragging; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                RotatingCoverDisc {
                    width: parent.width
                    height: tabView.widePortrait ? Math.max(0, parent.height - portraitLyrics.height - 24) : parent.height
                    source: page.bar.coverUrl
                    rotationStep: controller.rotation
                    circle: NowPlaying.circleCoverStyle
                }
                LyricsView {
                    id: portraitLyrics
                    objectName: "nowPlayingPagePortraitLyrics"
                    visible: tabView.widePortrait
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 32
                    height: visible ? Math.min(300, parent.height) : 0
                    landscape: false
                    accentColor: NowPlaying.lyricAccent
                    onVolumeBarActive: active => controller.setTabSwipe(active)
                }
            }
            Item {
                id: lyricsPage
                width: tabView.width
                height: tabView.height
                x: tabView.pageX(Math.max(0, tabView.lyricsPage))
                visible: tabView.lyricsPage >= 0 && Math.abs(x) < tabView.width
                Behavior on x { enabled: !tabView.dragging; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                LyricsView {
                    objectName: "nowPlayingPageLyrics"
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    landscape: page.landscape
                    accentColor: NowPlaying.lyricAccent
                    onVolumeBarActive: active => controller.setTabSwipe(active)
                }
            }

            // Watches from above without taking presses: lists and buttons
            // below keep their taps and vertical drags.
            DragHandler {
                id: swipe
                objectName: "nowPlayingTabSwipe"
                target: null
                yAxis.enabled: false
                enabled: controller.tabSwipeEnabled
                onActiveChanged: {
                    if (active) {
                        tabView.dragging = true
                        return
                    }
                    tabView.dragging = false
                    tabView.showTab(controller.swipedTab(tabView.tab, tabView.tabCount,
                        tabView.dragOffset, tabView.width, tabView.dragVelocity))
                    tabView.dragOffset = 0
                }
                onActiveTranslationChanged: if (active) tabView.dragOffset = activeTranslation.x
                onCentroidChanged: if (active) tabView.dragVelocity = centroid.velocity.x
            }
        }

        Column {
            id: controls
            objectName: "nowPlayingControls"
            width: area.sideWidth
            // Placed by numbers, not by anchors switched with the orientation:
            // after a turn from landscape those left the column at its old,
            // taller height.
            height: implicitHeight
            y: page.landscape ? (area.height - height) / 2 : area.height - height
            readonly property bool wideLandscape: page.landscape && controller.wide
            readonly property real limit: wideLandscape ? area.split.columnLimit : -1
            readonly property var parts: controller.columnParts(limit)

            RotatingCoverDisc {
                visible: controls.wideLandscape && area.split.coverHeight > 0
                width: parent.width
                height: visible ? area.split.coverHeight : 0
                source: page.bar.coverUrl
                rotationStep: controller.rotation
                circle: NowPlaying.circleCoverStyle
            }

            // The title links.
            Item {
                visible: controls.parts.titleLinks
                width: parent.width
                height: visible ? 86 : 0
                Column {
                    x: 32
                    y: 16
                    width: parent.width - 64 - 80
                    spacing: 2
                    MarqueeText {
                        objectName: "nowPlayingTitle"
                        width: parent.width
                        height: 30
                        text: page.bar.hasSong ? page.bar.title : qsTr("Song Name")
                        color: "white"
                        font.pixelSize: 20
                        font.bold: true
                        stopAtEnd: false
                        startDelay: 3000
                        speed: 20
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.bar.openSongInfo()
                        }
                    }
                    Row {
                        width: parent.width
                        clip: true
                        spacing: 0
                        Label {
                            objectName: "nowPlayingLocalFile"
                            visible: page.bar.hasLocalFile
                            rightPadding: 4
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u2913"
                            color: Qt.rgba(1, 1, 1, 0.7)
                            font.pixelSize: 16
                            Accessible.role: Accessible.StaticText
                            Accessible.name: qsTr("Downloaded")
                        }
                        Label {
                            text: page.bar.artist.length > 0 ? page.bar.artist : qsTr("Artist Name")
                            color: Qt.rgba(1, 1, 1, 0.7)
                            font.pixelSize: 16
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.bar.openArtist()
                            }
                        }
                        Label {
                            visible: page.bar.hasSong
                            text: " - " + page.bar.album
                            color: Qt.rgba(1, 1, 1, 0.7)
                            font.pixelSize: 16
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.bar.openAlbum()
                            }
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    IconButton {
                        glyph: page.bar.starred ? "\u2665" : "\u2661"
                        foreground: page.bar.starred ? "#F44336" : "white"
                        accessibleName: qsTr("Favorite")
                        onClicked: page.bar.toggleFavourite()
                    }
                    IconButton {
                        glyph: "\u22EF"
                        foreground: "white"
                        accessibleName: qsTr("More")
                        onClicked: page.bar.openSongMenu()
                    }
                }
            }

            // The current lyric line, hidden while the lyrics tab shows.
            Item {
                objectName: "nowPlayingLyricLine"
                readonly property bool shown: controls.parts.lyricLine && Lyrics.hasLine
                    && Lyrics.lineCurrent.length > 0 && !controller.lyricsTabShown
                width: parent.width
                height: shown ? 40 : 0
                opacity: shown ? 1 : 0
                visible: height > 0
                clip: true
                Behavior on height { NumberAnimation { duration: 300 } }
                Behavior on opacity { NumberAnimation { duration: 300 } }
                MarqueeText {
                    x: 32
                    width: parent.width - 64
                    height: 40
                    text: Lyrics.lineCurrent
                    color: "white"
                    font.pixelSize: 16
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            // The progress block.
            Item {
                visible: controls.parts.progress
                width: parent.width
                height: visible ? 44 : 0
                SeekBar {
                    x: 24
                    y: 5
                    width: parent.width - 48
                    height: 20
                    lineHeight: 5
                    thumbRadius: 10
                    position: page.bar.positionMs
                    buffered: page.bar.bufferedMs
                    duration: page.bar.durationMs
                    seekable: page.bar.canSeek
                    baseColor: Qt.rgba(1, 1, 1, 0.24)
                    progressColor: "white"
                    bufferedColor: Qt.rgba(1, 1, 1, 0.39)
                    thumbColor: "white"
                    onSeekRequested: ms => page.bar.seek(ms)
                }
                Label {
                    x: 24
                    y: 26
                    text: page.bar.timeText.split(" / ")[0]
                    color: Qt.rgba(1, 1, 1, 0.54)
                    font.pixelSize: 12
                }
                Label {
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    y: 26
                    text: (page.bar.timeText.split(" / ")[1] || "").split(" ")[0]
                    color: Qt.rgba(1, 1, 1, 0.54)
                    font.pixelSize: 12
                }
                Row {
                    objectName: "nowPlayingSleepBadge"
                    visible: page.bar.sleepTimerText !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 2
                    spacing: 4
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u23F2"
                        color: Qt.rgba(1, 1, 1, 0.54)
                        font.pixelSize: 16
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.bar.sleepTimerText
                        color: Qt.rgba(1, 1, 1, 0.54)
                        font.pixelSize: 14
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            // The control row with the volume knob in its centre.
            Item {
                id: controlRow
                width: parent.width
                height: 56 + 60
                readonly property bool compact: controller.compactRow(width - 32)
                Row {
                    anchors.centerIn: parent
                    spacing: Math.max(8, (controlRow.width - 32 - 5 * 46) / 5)
                    IconButton {
                        visible: !controlRow.compact
                        anchors.verticalCenter: parent.verticalCenter
                        glyphSize: 30
                        foreground: "white"
                        glyph: page.bar.playMode === 1 ? "\u292E" : page.bar.playMode === 2 ? "\u21BA" : "\u21BB"
                        accessibleName: page.bar.playModeText
                        onClicked: page.bar.cyclePlayMode()
                    }
                    IconButton {
                        anchors.verticalCenter: parent.verticalCenter
                        glyphSize: 30
                        foreground: "white"
                        enabled: page.bar.longAudio || page.bar.hasPrevious
                        skipBar: page.bar.longAudio ? 0 : -1
                        glyph: page.bar.longAudio ? (page.bar.rewindShowsTen ? "\u21B610" : "\u21B615") : "\u25C0"
                        accessibleName: page.bar.longAudio ? qsTr("Rewind") : qsTr("Previous")
                        onClicked: page.bar.longAudio ? page.bar.rewind() : page.bar.previous()
                    }
                    VolumeKnob {
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    IconButton {
                        anchors.verticalCenter: parent.verticalCenter
                        glyphSize: 30
                        foreground: "white"
                        enabled: page.bar.longAudio || page.bar.hasNext
                        skipBar: page.bar.longAudio ? 0 : 1
                        glyph: page.bar.longAudio ? "30\u21B7" : "\u25B6"
                        accessibleName: page.bar.longAudio ? qsTr("Forward") : qsTr("Next")
                        onClicked: page.bar.longAudio ? page.bar.forward() : page.bar.next()
                    }
                    IconButton {
                        visible: !controlRow.compact
                        anchors.verticalCenter: parent.verticalCenter
                        glyphSize: 30
                        foreground: "white"
                        glyph: "\u2630"
                        accessibleName: qsTr("Play Queue")
                        onClicked: page.bar.openQueuePanel(true)
                    }
                }
            }
        }
    }
}
