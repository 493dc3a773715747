import QtQuick
import QtQuick.Controls
import Tolvane

// The search field of a library page: a search mark in front, a clear button
// while it holds text. Its focus is the application-wide text-input flag, so
// that shortcuts stay off while the user types.
TextField {
    id: field

    signal cleared()

    implicitHeight: 38
    font.pixelSize: Math.round(13 * Shell.theme.textScale)
    color: Shell.theme.onSurface
    placeholderTextColor: Shell.theme.onSurfaceVariant
    leftPadding: 32
    rightPadding: clear.visible ? 32 : 10
    topPadding: 6
    bottomPadding: 6
    verticalAlignment: TextInput.AlignVCenter
    Accessible.name: placeholderText
    background: Rectangle {
        radius: 8
        color: Shell.theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)
        border.width: field.activeFocus ? 1 : 0
        border.color: Shell.theme.primary
    }
    onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
    Component.onDestruction: if (activeFocus) Shell.shortcuts.textInputFocused = false

    Label {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2315"
        color: Shell.theme.onSurfaceVariant
        font.pixelSize: 16
    }
    ToolButton {
        id: clear
        objectName: "searchClear"
        visible: field.text !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        text: "\u2715"
        palette.buttonText: Shell.theme.onSurfaceVariant
        Accessible.name: qsTr("Clear")
        onClicked: {
            field.clear()
            field.cleared()
        }
    }
}
