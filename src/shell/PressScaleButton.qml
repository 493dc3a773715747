import QtQuick

// Gives a tap springy feedback: pressed, the content shrinks to 0.9; let go,
// it springs back past 1.0 and settles over a second.
Item {
    id: button

    property real pressedScale: 0.9
    property int duration: 1000
    default property alias content: holder.data
    readonly property bool pressed: tap.pressed
    // 0 pressed, 1 at rest.
    property real value: 1
    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: button.pressedScale + (1 - button.pressedScale) * button.value
    }

    NumberAnimation {
        id: spring
        target: button
        property: "value"
        from: 0
        to: 1
        duration: button.duration
        easing.type: Easing.OutElastic
        easing.period: 0.4
    }

    TapHandler {
        id: tap
        // Views under the button react as well.
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onPressedChanged: {
            if (pressed) {
                spring.stop()
                button.value = 0
            } else if (!spring.running && button.value === 0) {
                spring.restart()
            }
        }
        onCanceled: {
            spring.stop()
            button.value = 1
        }
        onTapped: button.tapped()
    }
}
