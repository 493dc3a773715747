import QtQuick
import QtQuick.Controls
import Tolvane

// The lyrics view's volume: an icon that slides open a 144 px bar; a press or
// a drag on the bar sets the level, hovering previews one, and leaving it
// closes it after 3 s. It only reports the level; its owner stores it.
Item {
    id: bar

    property real volume: 1.0
    readonly property real trackLength: 144
    property real levelPx: volume * trackLength
    property real hoverPx: 0
    property bool expanded: false
    property real reveal: expanded ? 1 : 0
    signal changed(real volume)
    signal active(bool active)

    implicitWidth: trackLength
    implicitHeight: 40
    Component.onCompleted: levelPx = volume * trackLength

    Behavior on reveal { NumberAnimation { duration: 200 } }

    readonly property color grey: "#9E9E9E"

    Timer {
        id: hideTimer
        interval: 3000
        onTriggered: bar.expanded = false
    }

    Item {
        id: track
        objectName: "volumeBarTrack"
        width: bar.trackLength * bar.reveal
        height: 40
        clip: true
        opacity: bar.reveal
        visible: bar.reveal > 0
        Rectangle {
            width: bar.trackLength
            height: 40
            radius: 10
            color: "#1AFFFFFF"
            clip: true
            Rectangle {
                width: bar.levelPx
                height: 40
                color: "white"
            }
            Rectangle {
                width: bar.hoverPx
                height: 40
                color: bar.hoverPx > bar.levelPx ? "#3EFFFFFF" : "#42000000"
            }
            Text {
                objectName: "volumeBarPercent"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: Lyrics.volumePercent(bar.levelPx, bar.hoverPx)
                color: bar.grey
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        MouseArea {
            width: bar.trackLength
            height: 40
            enabled: bar.expanded
            hoverEnabled: true
            readonly property real clamped: Math.max(0, Math.min(bar.trackLength, mouseX))
            onEntered: hideTimer.stop()
            onExited: {
                hideTimer.restart()
                bar.hoverPx = 0
            }
            onPositionChanged: {
                if (pressed) {
                    bar.active(true)
                    bar.levelPx = clamped
                } else {
                    bar.hoverPx = clamped
                }
            }
            onPressed: {
                hideTimer.stop()
                bar.hoverPx = 0
                bar.levelPx = clamped
            }
            onReleased: {
                bar.active(false)
                bar.changed(bar.levelPx / bar.trackLength)
            }
        }
    }

    Text {
        id: icon
        objectName: "volumeBarIcon"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        readonly property int level: Lyrics.volumeIcon(bar.levelPx)
        text: level === 0 ? "\u25C1\u00D7" : level === 2 ? "\u25C1))" : "\u25C1)"
        color: bar.expanded ? bar.grey : Qt.rgba(1, 1, 1, 0.7)
        font.pixelSize: 18
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Volume")
        Accessible.onPressAction: bar.expanded = true
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            enabled: !bar.expanded
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.expanded = true
        }
    }
}
