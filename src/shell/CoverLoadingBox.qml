import QtQuick
import QtQuick.Controls

// Stands in for a cover while it loads: a rounded box with a spinner.
Rectangle {
    id: box

    property color fill: "#FFE0E0E0"

    radius: 0
    color: fill

    BusyIndicator {
        objectName: "coverSpinner"
        anchors.centerIn: parent
        width: Math.max(16, Math.min(40, box.width / 3))
        height: width
        running: box.visible
    }
}
