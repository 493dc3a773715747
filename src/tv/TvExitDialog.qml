import QtQuick
import Tolvane

// The question of Back at the TV tab bar. Its result is "exit" or
// "background"; Back closes it with none.
ConfirmDialog {
    objectName: "tvExitDialog"
    dialogTitle: Texts.pick("Tips", "提示")
    text: Texts.pick("Do you want to stop playing and exit the application?", "是否停止播放并退出应用？")
    confirmText: Texts.pick("Exit", "退出")
    cancelText: Texts.pick("Background Playback", "后台播放")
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
