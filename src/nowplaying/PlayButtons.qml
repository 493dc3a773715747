import QtQuick
import Tolvane

// Previous, play/pause and next, or for long audio rewind and forward 30 s
// around it, spaced evenly.
Item {
    id: buttons

    property bool longAudio: false
    property color foreground: "white"
    readonly property var model: NowPlaying.bar

    Row {
        anchors.centerIn: parent
        spacing: Math.max(0, (buttons.width - previousButton.width - playButton.width - nextButton.width) / 4)

        IconButton {
            id: previousButton
            objectName: "previousButton"
            anchors.verticalCenter: parent.verticalCenter
            glyphSize: 24
            foreground: buttons.foreground
            skipBar: buttons.longAudio ? 0 : -1
            glyph: buttons.longAudio ? (buttons.model.rewindShowsTen ? "\u21B610" : "\u21B615") : "\u25C0"
            accessibleName: buttons.longAudio ? qsTr("Rewind") : qsTr("Previous")
            onClicked: buttons.longAudio ? buttons.model.rewind() : buttons.model.previous()
        }
        IconButton {
            id: playButton
            objectName: "playPauseButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            glyphSize: 42
            filled: true
            glyph: buttons.model.playing ? "\u275A\u275A" : "\u25B6"
            accessibleName: buttons.model.playing ? qsTr("Pause") : qsTr("Play")
            onClicked: buttons.model.togglePlay()
        }
        IconButton {
            id: nextButton
            objectName: "nextButton"
            anchors.verticalCenter: parent.verticalCenter
            glyphSize: 24
            foreground: buttons.foreground
            skipBar: buttons.longAudio ? 0 : 1
            glyph: buttons.longAudio ? "30\u21B7" : "\u25B6"
            accessibleName: buttons.longAudio ? qsTr("Forward") : qsTr("Next")
            onClicked: buttons.longAudio ? buttons.model.forward() : buttons.model.next()
        }
    }
}
