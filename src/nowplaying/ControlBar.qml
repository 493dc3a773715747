import QtQuick
import QtQuick.Controls
import Tolvane

// The 64 px strip with what plays: the cover (opens the now-playing panel),
// the title pager or, under the pointer, the title links and play buttons,
// the favourite and the time, the play mode and the queue; a seekable
// progress line on its top edge.
Item {
    id: bar

    property bool inDesktopFrame: true
    property color animatedColor: "#013C6B"
    readonly property var model: NowPlaying.bar
    // Inside the now-playing panel the bar lies on the darkened cover.
    readonly property bool dark: Shell.theme.dark || !inDesktopFrame
    readonly property color textColor: dark ? "white" : "black"
    readonly property color secondaryColor: dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.65)
    readonly property color subtitleColor: dark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.54)
    readonly property bool selectionShown: inDesktopFrame && model.selectionBar !== null
    property bool titleHovered: false
    // What lies under the bar in the frame, drawn frosted behind its colour.
    property list<Item> frostSources

    function withLightness(c, l, a) {
        return Qt.hsla(c.hslHue, c.hslSaturation, l, a === undefined ? c.a : a)
    }

    height: 67
    clip: true

    // The frost: each source's strip under the bar drawn at a sixth of its
    // size and stretched back smoothly, which blurs it about as a Gaussian
    // of a few pixels would. This works in the software scene graph too,
    // where shader effects are not drawn.
    Item {
        objectName: "controlBarFrost"
        y: 3
        width: parent.width
        height: 64
        visible: bar.inDesktopFrame && bar.frostSources.length > 0
        // While a song plays the window draws a frame a second for the time,
        // and each drew the whole blended stack below again, about a fifth of
        // a frame under software OpenGL. Then it is composed into a texture of
        // its own, redone only when what lies behind changes; at rest the
        // window draws nothing and the texture would only take memory. The
        // software scene graph repaints only what changed anyway.
        layer.enabled: visible && bar.model.playing && GraphicsInfo.api !== GraphicsInfo.Software
        // The window's own colour below, so the sharp content stays hidden.
        // A hair short of opaque: the software scene graph mistracks what an
        // opaque item hides while the page is also drawn into the layers
        // above, and leaves stale rows on the page as it grows.
        Rectangle {
            anchors.fill: parent
            color: Qt.alpha(Shell.theme.background, 0.99)
        }
        Repeater {
            model: bar.inDesktopFrame ? bar.frostSources : []
            delegate: ShaderEffectSource {
                required property Item modelData
                readonly property point offset: modelData && bar.parent
                    ? Qt.point(modelData.x - bar.x, modelData.y - bar.y - 3) : Qt.point(0, 0)
                width: parent.width
                height: parent.height
                sourceItem: modelData
                sourceRect: Qt.rect(-offset.x, -offset.y, width, height)
                textureSize: Qt.size(Math.max(1, Math.ceil(width / 6)), Math.max(1, Math.ceil(height / 6)))
                smooth: true
                live: true
                visible: modelData ? modelData.visible : false
            }
        }
    }

    Rectangle {
        objectName: "controlBarBackground"
        y: 3
        width: parent.width
        height: 64
        color: bar.inDesktopFrame ? bar.withLightness(bar.animatedColor, bar.dark ? 0.1 : 0.9, 0.75) : "transparent"
        MouseArea {
            // Clicks on the bar's gaps stay in the bar.
            anchors.fill: parent
        }
    }

    Row {
        id: content
        objectName: "controlBarContent"
        x: 8
        y: 3
        width: parent.width - 16
        height: 64
        spacing: 0
        // A song list's selection bar stands in its place.
        visible: !bar.selectionShown

        PlayButtons {
            visible: !bar.inDesktopFrame
            width: visible ? 200 : 0
            height: parent.height
            longAudio: bar.model.longAudio
            foreground: bar.textColor
        }

        Item {
            id: coverBox
            objectName: "controlBarCover"
            width: 44
            height: parent.height
            Accessible.role: Accessible.Button
            Accessible.name: bar.model.panelOpen ? qsTr("Close Now Playing") : qsTr("Open Now Playing")

            SongCover {
                id: cover
                anchors.centerIn: parent
                width: 44
                height: 44
                radius: 4
                source: bar.model.coverUrl
            }
            Rectangle {
                anchors.fill: cover
                radius: 4
                visible: coverArea.containsMouse
                color: Qt.rgba(0, 0, 0, 0.38)
                Text {
                    anchors.centerIn: parent
                    text: bar.model.panelOpen ? "\u2304" : "\u2303"
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 28
                }
            }
            MouseArea {
                id: coverArea
                objectName: "controlBarCoverArea"
                anchors.fill: cover
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.model.togglePanel()
            }
        }

        Item { width: 8; height: 1 }

        Item {
            id: titleArea
            objectName: "controlBarTitleArea"
            width: content.width - x - favouriteColumn.width - modeButton.width - queueButton.width
            height: parent.height

            // Passive, so that the links and buttons inside keep the pointer
            // without the area losing it.
            HoverHandler {
                onHoveredChanged: bar.titleHovered = hovered
                onPointChanged: if (hovered) bar.titleHovered = true
            }
            TapHandler {
                onTapped: bar.titleHovered = true
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: bar.inDesktopFrame && !bar.titleHovered && bar.model.queueCount === 0
                spacing: 2
                Label { text: bar.model.idleTitle; font.bold: true; color: bar.textColor }
                Label { text: bar.model.idleSubtitle; color: bar.subtitleColor; font.pixelSize: 14 }
            }

            ControlBarTitle {
                anchors.fill: parent
                visible: bar.inDesktopFrame && !bar.titleHovered && bar.model.queueCount > 0
                viewModel: bar.model
                titleColor: bar.textColor
                subtitleColor: bar.subtitleColor
            }

            Row {
                anchors.fill: parent
                visible: bar.titleHovered || !bar.inDesktopFrame

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (bar.inDesktopFrame ? 170 : 0)
                    spacing: 2

                    Label {
                        objectName: "controlBarInlineTitle"
                        width: parent.width
                        text: bar.model.hasSong ? bar.model.title : bar.model.idleTitle
                        textFormat: Text.PlainText
                        font.bold: true
                        elide: Text.ElideRight
                        color: bar.textColor
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: bar.model.titleTapped()
                        }
                    }
                    Row {
                        width: parent.width
                        clip: true
                        Label {
                            text: bar.model.artist
                            textFormat: Text.PlainText
                            color: bar.subtitleColor
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: bar.model.openArtist()
                            }
                        }
                        Label {
                            visible: bar.model.hasSong
                            text: " - "
                            color: bar.subtitleColor
                        }
                        Label {
                            text: bar.model.album
                            textFormat: Text.PlainText
                            color: bar.subtitleColor
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: bar.model.openAlbum()
                            }
                        }
                    }
                }

                PlayButtons {
                    objectName: "controlBarPlayButtons"
                    visible: bar.inDesktopFrame
                    width: visible ? 170 : 0
                    height: parent.height
                    longAudio: false
                    foreground: bar.textColor
                }
            }
        }

        Column {
            id: favouriteColumn
            width: Math.max(100, timeLabel.implicitWidth + 8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Label {
                id: heart
                objectName: "controlBarFavourite"
                anchors.right: parent.right
                anchors.rightMargin: 8
                text: bar.model.starred ? "\u2665" : "\u2661"
                color: bar.model.starred ? "#F44336" : bar.secondaryColor
                font.pixelSize: 20
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Favorite")
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.model.toggleFavourite()
                }
            }
            Label {
                id: timeLabel
                objectName: "controlBarTime"
                anchors.right: parent.right
                anchors.rightMargin: 8
                text: bar.model.timeText
                color: bar.secondaryColor
                font.pixelSize: 12
            }
        }

        IconButton {
            id: modeButton
            objectName: "controlBarPlayMode"
            width: 36
            height: parent.height
            glyph: bar.model.playMode === 1 ? "\u292E" : bar.model.playMode === 2 ? "\u21BA\u2081" : "\u21BB"
            glyphSize: 18
            foreground: bar.textColor
            accessibleName: bar.model.playModeText
            onClicked: bar.model.cyclePlayMode()
        }

        IconButton {
            id: queueButton
            objectName: "controlBarQueue"
            width: 40
            height: parent.height
            glyph: "\u2630"
            glyphSize: 22
            foreground: bar.textColor
            accessibleName: qsTr("Play Queue")
            onClicked: bar.model.openQueuePanel(false)
        }
    }

    // The selection bar of a song list takes the place of the controls.
    Item {
        id: selectionHolder
        x: 8
        y: 3
        width: parent.width - 16
        height: 64
        visible: bar.selectionShown
        readonly property Item shown: bar.selectionShown ? bar.model.selectionBar : null
        onShownChanged: {
            if (shown) {
                shown.parent = selectionHolder
                shown.anchors.fill = selectionHolder
            }
        }
    }

    Rectangle {
        visible: bar.selectionShown
        width: parent.width
        height: 2
        color: bar.withLightness(bar.animatedColor, 0.8)
    }

    SeekBar {
        objectName: "controlBarProgress"
        visible: !bar.selectionShown
        width: parent.width
        y: -3
        height: 10
        lineHeight: 2
        thumbRadius: 4
        position: bar.model.positionMs
        buffered: bar.model.bufferedMs
        duration: bar.model.durationMs
        seekable: bar.model.canSeek
        baseColor: Qt.rgba(0, 0, 0, 0.12)
        progressColor: bar.withLightness(bar.animatedColor, 0.6)
        bufferedColor: bar.withLightness(bar.animatedColor, 0.8, 0.5)
        thumbColor: bar.dark ? bar.withLightness(bar.animatedColor, 0.8, 0.8) : bar.animatedColor
        onSeekRequested: ms => bar.model.seek(ms)
    }
}
