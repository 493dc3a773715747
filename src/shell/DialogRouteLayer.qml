import QtQuick
import Tolvane

// The dialogs pushed as routes above the page: each over a barrier of black at
// half opacity that closes it with no result, sliding up from below while it
// fades in.
Item {
    id: routes

    // Escape closes the dialog in front, as a tap on its barrier does.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: Shell.dialogs.depth > 0
        onActivated: Shell.dialogs.dismiss()
    }

    Repeater {
        model: Shell.dialogs.entries
        delegate: Item {
            id: route
            required property url url
            required property var properties
            property real t: 0

            objectName: "dialogRoute"
            width: routes.width
            height: routes.height
            Component.onCompleted: t = 1

            Behavior on t {
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
                }
            }

            Rectangle {
                objectName: "dialogBarrier"
                anchors.fill: parent
                color: "#80000000"
                opacity: route.t
                TapHandler {
                    onTapped: Shell.dialogs.dismiss()
                }
            }
            Loader {
                objectName: "dialogPage"
                width: parent.width
                height: parent.height
                y: (1 - route.t) * parent.height
                opacity: route.t
                focus: true
                Component.onCompleted: setSource(route.url, route.properties)
            }
        }
    }
}
