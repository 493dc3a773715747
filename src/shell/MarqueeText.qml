import QtQuick
import QtQuick.Controls
import Tolvane

// One line that scrolls once, after a pause, when it is wider than its space;
// again only for a new text.
Item {
    id: marquee

    property string text: ""
    property font font
    property color color: Shell.theme.onSurface
    property real speed: 40
    property bool stopAtEnd: true
    property int startDelay: 1000
    property bool centerWhenFits: false
    // StyledText lets one line mix sizes (a title and its artist).
    property int textFormat: Text.PlainText
    readonly property alias model: decide

    implicitHeight: 20
    clip: true

    MarqueeModel {
        id: decide
        speed: marquee.speed
        stopAtEnd: marquee.stopAtEnd
        startDelay: marquee.startDelay
        centerWhenFits: marquee.centerWhenFits
        availableWidth: marquee.width
        textWidth: first.implicitWidth
        onScrollChanged: {
            if (scrolling) {
                roll.from = 0
                roll.to = -scrollTarget
                roll.duration = scrollDuration
                roll.restart()
            } else {
                roll.stop()
                line.x = -position
            }
        }
    }

    Row {
        id: line
        objectName: "marqueeRow"
        height: marquee.height
        Item {
            width: decide.leadingSpace
            height: 1
        }
        Label {
            id: first
            objectName: "marqueeText"
            anchors.verticalCenter: parent.verticalCenter
            text: marquee.text
            textFormat: marquee.textFormat
            font: marquee.font
            color: marquee.color
        }
        Item {
            width: decide.trailingSpace
            height: 1
        }
        Label {
            visible: decide.overflowing
            anchors.verticalCenter: parent.verticalCenter
            text: marquee.text
            textFormat: marquee.textFormat
            font: marquee.font
            color: marquee.color
        }
    }

    NumberAnimation {
        id: roll
        target: line
        property: "x"
        easing.type: Easing.Linear
    }
}
