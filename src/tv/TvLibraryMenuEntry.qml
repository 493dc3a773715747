import QtQuick
import QtQuick.Controls
import Tolvane

// One entry of the Libraries tab's side menu: dark on white while it has the
// focus, on a darkened box while it is the section shown.
Item {
    id: entry

    property string title: ""
    property bool selected: false
    signal activated()

    width: 220
    height: 52
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: entry.title
    Accessible.focusable: true
    Accessible.focused: entry.activeFocus
    Accessible.onPressAction: entry.activated()

    Keys.onReturnPressed: entry.activated()
    Keys.onEnterPressed: entry.activated()
    Keys.onSelectPressed: entry.activated()

    Rectangle {
        objectName: "tvMenuEntryBox"
        anchors.fill: parent
        anchors.margins: 4
        radius: 10
        // The section shown stays marked while the focus is elsewhere.
        color: entry.activeFocus ? "white" : entry.selected ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
    }
    Label {
        x: 24
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 48
        text: entry.title
        elide: Text.ElideRight
        font.pixelSize: 20
        font.bold: entry.selected || entry.activeFocus
        color: entry.activeFocus ? "#DE000000" : "white"
        Accessible.ignored: true
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            entry.forceActiveFocus()
            entry.activated()
        }
    }
}
