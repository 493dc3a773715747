import QtQuick
import Tolvane

// The current song's cover, or a note on a tinted square when it has none.
Item {
    id: holder

    property url source
    property real radius: 4

    Rectangle {
        anchors.fill: parent
        radius: holder.radius
        visible: !image.ready
        color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
        Text {
            anchors.centerIn: parent
            text: "\u266A"
            color: "white"
            font.pixelSize: Math.max(8, parent.height * 0.5)
        }
    }
    RoundedImage {
        id: image
        anchors.fill: parent
        radius: holder.radius
        contain: true
        source: holder.source
        visible: ready
    }
}
