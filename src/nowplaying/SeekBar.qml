import QtQuick
import Tolvane

// A thin progress line with a buffered part and a thumb; a click or a drag
// seeks when `seekable`.
Item {
    id: seek

    property real position: 0
    property real buffered: 0
    property real duration: 0
    property bool seekable: false
    property real lineHeight: 2
    property real thumbRadius: 4
    property color baseColor: Qt.rgba(0, 0, 0, 0.12)
    property color progressColor: "white"
    property color bufferedColor: Qt.rgba(1, 1, 1, 0.4)
    property color thumbColor: "white"
    readonly property real shownPosition: area.pressed ? area.dragPosition : position
    signal seekRequested(real ms)

    function fraction(value) {
        return duration > 0 ? Math.max(0, Math.min(1, value / duration)) : 0
    }

    Rectangle {
        id: base
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: seek.lineHeight
        radius: height / 2
        color: seek.baseColor
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * seek.fraction(seek.buffered)
        height: seek.lineHeight
        radius: height / 2
        color: seek.bufferedColor
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * seek.fraction(seek.shownPosition)
        height: seek.lineHeight
        radius: height / 2
        color: seek.progressColor
    }
    Rectangle {
        visible: seek.seekable && (area.containsMouse || area.pressed)
        x: parent.width * seek.fraction(seek.shownPosition) - width / 2
        anchors.verticalCenter: parent.verticalCenter
        width: seek.thumbRadius * 2
        height: width
        radius: width / 2
        color: seek.thumbColor
    }
    MouseArea {
        id: area
        property real dragPosition: 0
        anchors.fill: parent
        enabled: seek.seekable && seek.duration > 0
        hoverEnabled: true
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        function at(x) {
            return Math.max(0, Math.min(1, x / width)) * seek.duration
        }
        onPressed: mouse => dragPosition = at(mouse.x)
        onPositionChanged: mouse => {
            if (pressed)
                dragPosition = at(mouse.x)
        }
        onReleased: mouse => seek.seekRequested(at(mouse.x))
    }
}
