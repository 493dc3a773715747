import QtQuick
import QtQuick.Controls

// A full-width dialog button; drawn white with a black label while it has the
// keyboard or remote focus.
AbstractButton {
    id: button

    property color fill: "white"
    property color ink: "black"

    implicitHeight: 44
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 10
        color: button.visualFocus ? "white" : button.fill
        opacity: button.down ? 0.8 : 1
    }
    contentItem: Label {
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.pixelSize: 15
        font.bold: true
        color: button.visualFocus ? "black" : button.ink
    }
}
