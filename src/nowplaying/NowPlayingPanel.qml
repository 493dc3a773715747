import QtQuick
import QtQuick.Controls
import Tolvane

// The full-window now-playing layer of the desktop frame. It rises from the
// bottom edge in 200 ms while the panel is open and sinks back when it
// closes, reversing from wherever it is.
Item {
    id: panel

    readonly property var panelState: NowPlaying.panel
    readonly property var bar: NowPlaying.bar
    property real t: panelState.open ? 1 : 0
    Behavior on t { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    visible: t > 0
    clip: true

    // Escape lowers the panel once no sheet or dialog lies over it.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: panel.panelState.open && !Shell.tvMode && !Shell.frame.overlayPanel.isPresent
                 && Shell.dialogs.depth === 0
        onActivated: panel.panelState.close()
    }

    Item {
        id: layer
        objectName: "nowPlayingPanelLayer"
        width: parent.width
        height: parent.height
        y: (1 - panel.t) * panel.height

        Rectangle { anchors.fill: parent; color: "black" }
        CoverCrossfadeBackground {
            anchors.fill: parent
            model: panel.panelState.blurredCover
        }
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: Shell.theme.dark ? 0.6 : 0.3
        }
        // The layer takes every click and wheel turn over it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        IconButton {
            objectName: "nowPlayingPanelClose"
            x: 90
            y: 12
            width: 40
            height: 32
            glyph: "\u2304"
            glyphSize: 22
            foreground: "white"
            accessibleName: qsTr("Close")
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.15)
            }
            onClicked: panel.panelState.close()
        }

        Item {
            id: main
            anchors.top: parent.top
            anchors.topMargin: 44
            anchors.bottom: controls.top
            width: parent.width

            Row {
                id: halves
                anchors.centerIn: parent
                width: Math.min(1400, main.width - 128)
                height: Math.max(0, Math.min(800, main.height - 20))

                Item {
                    width: halves.width / 2
                    height: halves.height

                    RotatingCoverDisc {
                        objectName: "nowPlayingPanelCover"
                        anchors.top: parent.top
                        anchors.bottom: panelButtons.top
                        width: parent.width
                        visible: !panel.panelState.showSuggestions
                        source: panel.bar.coverUrl
                        rotationStep: panel.panelState.rotation
                        circle: NowPlaying.circleCoverStyle
                    }
                    SuggestedSongsList {
                        objectName: "nowPlayingPanelSuggestions"
                        anchors.top: parent.top
                        anchors.bottom: panelButtons.top
                        anchors.bottomMargin: 8
                        width: parent.width
                        visible: panel.panelState.showSuggestions
                    }
                    Row {
                        id: panelButtons
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 32
                        IconButton {
                            glyph: "+"
                            glyphSize: 22
                            foreground: "white"
                            enabled: panel.bar.hasSong
                            accessibleName: qsTr("Add to playlist")
                            onClicked: panel.bar.openAddToPlaylist()
                        }
                        IconButton {
                            objectName: "panelDownloadButton"
                            // A downloaded song shows a tick: the button then deletes its file.
                            glyph: panel.bar.hasLocalFile ? "\u2713" : "\u2913"
                            glyphSize: 22
                            foreground: "white"
                            enabled: panel.bar.hasSong
                            accessibleName: panel.bar.hasLocalFile ? qsTr("Delete local file")
                                                                   : qsTr("Download")
                            onClicked: panel.bar.openDownloadOrDelete()
                        }
                        IconButton {
                            glyph: "\u2606"
                            glyphSize: 22
                            foreground: "white"
                            accessibleName: qsTr("Suggestions")
                            Rectangle {
                                anchors.fill: parent
                                z: -1
                                radius: 20
                                visible: panel.panelState.showSuggestions
                                color: "#3DFFFFFF"
                            }
                            onClicked: panel.panelState.showSuggestions = !panel.panelState.showSuggestions
                        }
                        IconButton {
                            glyph: "\u22EF"
                            glyphSize: 22
                            foreground: "white"
                            accessibleName: qsTr("More")
                            onClicked: panel.bar.openPanelSongMenu()
                        }
                    }
                }

                LyricsView {
                    objectName: "nowPlayingPanelLyrics"
                    width: halves.width / 2
                    height: halves.height
                    landscape: true
                    accentColor: NowPlaying.lyricAccent
                }
            }
        }

        CoverColorBackdrop {
            id: controls
            objectName: "nowPlayingPanelBar"
            inDesktopFrame: false
            anchors.bottom: parent.bottom
            width: parent.width
        }
    }
}
