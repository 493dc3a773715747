import QtQuick
import QtQuick.Controls
import Tolvane

// A glyph that acts on a click, with a round hover mark.
Item {
    id: button

    property string glyph: ""
    property real glyphSize: 24
    property color foreground: "white"
    property string accessibleName: ""
    property bool filled: false
    property color fillColor: Shell.theme.primary
    signal clicked()

    implicitWidth: glyphSize + 16
    implicitHeight: glyphSize + 16
    opacity: enabled ? 1 : 0.39
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: button.clicked()

    Rectangle {
        anchors.centerIn: parent
        width: button.glyphSize + (button.filled ? 0 : 12)
        height: width
        radius: width / 2
        color: button.filled ? button.fillColor
            : Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, area.containsMouse ? 0.12 : 0)
    }
    Text {
        anchors.centerIn: parent
        text: button.glyph
        color: button.filled ? "white" : button.foreground
        font.pixelSize: Math.round(button.glyphSize * (button.filled ? 0.5 : 0.85))
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
