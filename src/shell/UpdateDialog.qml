import QtQuick
import QtQuick.Controls
import Tolvane

// The newer version that is known, with its release notes; its confirm leads
// to the download page, its cancel closes it.
ConfirmDialog {
    id: dialog
    objectName: "updateDialog"

    readonly property UpdateViewModel update: Shell.frame.update

    dialogTitle: update.dialogTitle
    confirmText: update.confirmText
    onConfirm: Shell.openDownloadPage()
    onCancel: Shell.frame.overlayPanel.close()

    content: Flickable {
        objectName: "updateNotes"
        clip: true
        contentHeight: notes.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: notes
            width: parent.width
            spacing: 0

            Label {
                objectName: "updateHeading"
                width: parent.width
                text: dialog.update.dialogHeading
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Shell.theme.onSurface
                font.bold: true
            }
            Item {
                width: 1
                height: 5
            }
            Repeater {
                model: dialog.update.dialogNotes
                delegate: Label {
                    required property string display
                    objectName: "updateNote"
                    width: notes.width
                    text: display
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Shell.theme.onSurface
                }
            }
        }
    }
}
