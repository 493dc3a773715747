import QtQuick
import QtQuick.Controls
import Tolvane

// Asks for one line of text: the title, the field and Confirm, which takes
// the text exactly as typed and is enabled only while there is some.
Item {
    id: dialog

    property string title: ""
    property string initialText: ""
    property string hint: ""
    property real bottomInset: 0

    function confirm() {
        const typed = field.text
        if (Shell.dialogs.acceptsText(typed))
            Shell.dialogs.pop(typed)
    }

    Component.onCompleted: field.forceActiveFocus()
    Component.onDestruction: Shell.shortcuts.textInputFocused = false

    DialogCard {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (dialog.height - dialog.bottomInset - height) / 2)
        windowWidth: dialog.width

        Behavior on y {
            NumberAnimation { duration: 100 }
        }

        Label {
            objectName: "textDialogTitle"
            width: parent.width
            text: dialog.title
            font.bold: true
            font.pixelSize: 17
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Shell.theme.onSurface
        }
        TextField {
            id: field
            objectName: "textDialogField"
            width: parent.width
            text: dialog.initialText
            placeholderText: dialog.hint
            selectByMouse: true
            onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
            onAccepted: dialog.confirm()
        }
        DialogButton {
            objectName: "textDialogConfirm"
            width: parent.width
            text: qsTr("Confirm")
            enabled: Shell.dialogs.acceptsText(field.text)
            opacity: enabled ? 1 : 0.5
            fill: Shell.theme.primary
            ink: Shell.theme.onPrimary
            onClicked: dialog.confirm()
        }
    }
}
