import QtQuick
import Tolvane

// The question of Back at the TV tab bar. Its result is "exit" or
// "background"; Back closes it with none.
ConfirmDialog {
    objectName: "tvExitDialog"
    dialogTitle: qsTr("Tips")
    text: qsTr("Do you want to stop playing and exit the application?")
    confirmText: qsTr("Exit")
    cancelText: qsTr("Background Playback")
    confirmColor: "#F44336"
    confirmTextColor: "white"

    onConfirm: Shell.frame.overlayPanel.hide("exit")
    onCancel: byButton => {
        if (byButton)
            Shell.frame.overlayPanel.hide("background")
        else
            Shell.frame.overlayPanel.close()
    }
    // The remote reaches the other button with the arrows.
    Keys.onUpPressed: TvKeys.cycleFocus(this, false)
    Keys.onDownPressed: TvKeys.cycleFocus(this, true)
    // A keyboard's Escape stands in for the remote's Back.
    Keys.onEscapePressed: event => {
        event.accepted = true
        cancel(false)
    }
}
