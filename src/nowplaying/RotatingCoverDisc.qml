import QtQuick
import Tolvane

// The current cover on a record disc that turns once in 20 s while the
// rotation says so, or on a square card.
Item {
    id: disc

    property url source
    // 0 turns, 1 holds its angle, 2 goes back to 0 and holds.
    property int rotationStep: 1
    property bool circle: true
    readonly property real size: Math.max(0, Math.min(width, height))
    readonly property real outer: Math.max(0, size - 48)
    readonly property real discSize: Math.max(0, outer - 20)

    onRotationStepChanged: if (rotationStep === 2) turn.angle = 0

    Item {
        id: turn
        property real angle: 0
        anchors.centerIn: parent
        width: disc.circle ? disc.outer : Math.max(0, disc.size - 72)
        height: width
        rotation: disc.circle ? angle : 0
        Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }

        NumberAnimation on angle {
            running: disc.circle && disc.rotationStep !== 2
            paused: running && disc.rotationStep === 1
            from: 0
            to: 360
            duration: 20000
            loops: Animation.Infinite
        }

        Rectangle {
            visible: disc.circle
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        Rectangle {
            visible: disc.circle
            anchors.centerIn: parent
            width: disc.discSize
            height: width
            radius: width / 2
            color: "#161616"
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }
        SongCover {
            anchors.centerIn: parent
            width: disc.circle ? disc.discSize * 0.7 : parent.width
            height: width
            radius: disc.circle ? width / 2 : 20
            source: disc.source
        }
    }
}
