import QtQuick
import Tolvane

// A confirm dialog whose answer is the panel's result: true for confirm, no
// result for cancel or the TV Back key.
ConfirmDialog {
    onConfirm: Shell.frame.overlayPanel.hide(true)
    onCancel: Shell.frame.overlayPanel.close()
}
