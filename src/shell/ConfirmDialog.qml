import QtQuick
import QtQuick.Controls
import Tolvane

// The program's question dialog: a title, the question, the confirm button
// and, when asked for, the cancel button under it.
SheetFrame {
    id: dialog

    // Empty texts take the defaults of the current language.
    property string dialogTitle: ""
    property string text: ""
    property string confirmText: ""
    property string cancelText: ""
    property bool showCancel: true
    property color confirmColor: Shell.theme.primary
    property color confirmTextColor: Shell.theme.onPrimary
    property real bottomInset: 0
    // A body of the dialog's own in place of the question text.
    property Component content: null
    signal confirm()
    // True for the cancel button, false for the TV Back key.
    signal cancel(bool byButton)

    title: dialogTitle !== "" ? dialogTitle : qsTr("Tips")
    roundAll: true
    showHandle: false
    sheetHeight: SheetLayout.confirmDialogHeight(portrait, screenHeight)
    sheetWidth: Math.min(420, screenWidth * 0.9)
    width: portrait ? screenWidth : sheetWidth

    Keys.onPressed: event => {
        if (Shell.tvMode && event.key === Qt.Key_Back) {
            event.accepted = true
            dialog.cancel(false)
        }
    }

    Component.onCompleted: (showCancel ? cancelButton : confirmButton).forceActiveFocus()

    Column {
        anchors.fill: parent
        anchors.margins: 20
        anchors.bottomMargin: 20 + (dialog.portrait ? dialog.bottomInset : 0)
        spacing: 12

        Label {
            objectName: "confirmContent"
            visible: !dialog.content
            width: parent.width
            height: parent.height - buttons.height - parent.spacing
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            clip: true
            color: Shell.theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Loader {
            objectName: "confirmBody"
            active: dialog.content !== null
            visible: active
            width: parent.width
            height: parent.height - buttons.height - parent.spacing
            sourceComponent: dialog.content
        }

        Column {
            id: buttons
            width: parent.width
            spacing: 8

            DialogButton {
                id: confirmButton
                objectName: "confirmButton"
                width: parent.width
                text: dialog.confirmText !== "" ? dialog.confirmText : qsTr("Confirm")
                fill: dialog.confirmColor
                ink: dialog.confirmTextColor
                onClicked: dialog.confirm()
            }
            DialogButton {
                id: cancelButton
                objectName: "cancelButton"
                visible: dialog.showCancel
                width: parent.width
                text: dialog.cancelText !== "" ? dialog.cancelText : qsTr("Cancel")
                fill: Shell.theme.dark ? "#33ffffff" : Qt.rgba(Shell.theme.onSurface.r, Shell.theme.onSurface.g, Shell.theme.onSurface.b, 0.08)
                ink: Shell.theme.onSurface
                onClicked: dialog.cancel(true)
            }
        }
    }
}
