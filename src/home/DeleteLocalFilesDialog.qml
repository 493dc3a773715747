import QtQuick
import QtQuick.Controls
import Tolvane

// Asks before the given songs' local files are deleted; where the server can
// delete songs, it offers that as well.
ConfirmDialog {
    id: dialog
    objectName: "deleteLocalFilesDialog"

    property var songs: []
    property bool alsoDeleteFromServer: false
    readonly property LocalFileActions files: Home.files

    dialogTitle: qsTr("Tips")
    confirmText: qsTr("Confirm")
    confirmColor: "#D32F2F"
    confirmTextColor: "white"
    onConfirm: files.deleteLocalFiles(songs, alsoDeleteFromServer)
    onCancel: Shell.frame.overlayPanel.close()

    content: Column {
        spacing: 12
        Label {
            objectName: "deleteMessage"
            width: parent.width
            text: dialog.files.deleteMessage(dialog.songs)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Shell.theme.onSurface
        }
        CheckBox {
            objectName: "alsoDeleteFromServer"
            visible: dialog.files.canDeleteOnServer
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Also delete from server")
            checked: dialog.alsoDeleteFromServer
            onToggled: dialog.alsoDeleteFromServer = checked
        }
    }
}
