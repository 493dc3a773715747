import QtQuick
import QtQuick.Controls

// The letter of the index bar shown large beside the list while dragging.
Item {
    id: bubble

    property string letter: ""

    width: 64
    height: 56

    Rectangle {
        id: square
        width: 56
        height: 56
        radius: 8
        color: "#B3000000"
        // Keeps its shape on a dark page.
        border.width: 1
        border.color: "#40FFFFFF"
        Label {
            anchors.centerIn: parent
            text: bubble.letter
            color: "white"
            font.pixelSize: 28
            font.bold: true
        }
    }
    // The arrow pointing at the bar; only its half outside the square is drawn.
    Item {
        x: square.width
        width: 8
        height: 16
        anchors.verticalCenter: square.verticalCenter
        clip: true
        Rectangle {
            width: 11
            height: 11
            rotation: 45
            x: -width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: square.color
        }
    }
}
