import QtQuick
import QtQuick.Controls
import Tolvane

// A control of the TV now-playing panel: white while it has the focus,
// pressed by Select or Enter as well as by a click.
Rectangle {
    id: button

    property string glyph: ""
    property string label: ""
    property string accessibleName: label
    property bool selected: false
    signal clicked()

    implicitWidth: label.length > 0 ? content.implicitWidth + 32 : 56
    implicitHeight: 56
    radius: height / 2
    opacity: enabled ? 1 : 0.39
    activeFocusOnTab: true
    color: activeFocus ? "white" : selected ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(1, 1, 1, 0.08)
    border.width: selected && !activeFocus ? 1 : 0
    border.color: "white"

    Keys.onReturnPressed: event => { button.clicked(); event.accepted = true }
    Keys.onEnterPressed: event => { button.clicked(); event.accepted = true }
    Keys.onSelectPressed: event => { button.clicked(); event.accepted = true }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        Text {
            visible: button.glyph.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            color: button.activeFocus ? "black" : "white"
            font.pixelSize: 24
        }
        Text {
            visible: button.label.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.activeFocus ? "black" : "white"
            font.pixelSize: 18
            Accessible.ignored: true
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: button.accessibleName
    Accessible.focusable: true
    Accessible.focused: button.activeFocus
    Accessible.onPressAction: button.clicked()
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            button.forceActiveFocus()
            button.clicked()
        }
    }
}
