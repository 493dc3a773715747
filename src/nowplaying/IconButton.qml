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
    // A skip mark: a bar before (-1) or after (1) the glyph.
    property int skipBar: 0
    property color fillColor: Shell.theme.primary
    signal clicked()

    implicitWidth: glyphSize + 16
    implicitHeight: glyphSize + 16
    opacity: enabled ? 1 : 0.39

    Rectangle {
        anchors.centerIn: parent
        width: button.glyphSize + (button.filled ? 0 : 12)
        height: width
        radius: width / 2
        color: button.filled ? button.fillColor
            : Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, area.containsMouse ? 0.12 : 0)
    }
    // The glyph carries the button's name: the accessibility bus reports the
    // position of a text, not always that of a plain item.
    Rectangle {
        visible: button.skipBar !== 0
        anchors.verticalCenter: parent.verticalCenter
        x: button.width / 2 + (button.skipBar < 0 ? -glyphText.width / 2 - width : glyphText.width / 2)
        width: Math.max(2, Math.round(button.glyphSize / 10))
        height: glyphText.font.pixelSize * 0.7
        color: glyphText.color
    }
    Text {
        id: glyphText
        anchors.centerIn: parent
        Accessible.role: Accessible.Button
        Accessible.name: button.accessibleName
        Accessible.onPressAction: button.clicked()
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
