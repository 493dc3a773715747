import QtQuick
import QtQuick.Controls
import Tolvane

// Counts 3, 2, 1 before playback resumes at start; Cancel keeps it paused.
Item {
    id: dialog

    AutoPlayCountdown {
        id: countdown
        onElapsed: Shell.dialogs.pop(true)
    }

    DialogCard {
        anchors.centerIn: parent
        windowWidth: dialog.width

        Label {
            objectName: "autoPlayTitle"
            width: parent.width
            text: qsTr("Auto Play")
            font.bold: true
            font.pixelSize: 17
            horizontalAlignment: Text.AlignHCenter
            color: Shell.theme.onSurface
        }
        Label {
            objectName: "autoPlaySeconds"
            width: parent.width
            text: countdown.secondsLeft
            font.pixelSize: 48
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            color: Shell.theme.primary
        }
        DialogButton {
            objectName: "autoPlayCancel"
            width: parent.width
            text: qsTr("Cancel")
            fill: Shell.theme.surfaceVariant
            ink: Shell.theme.onSurfaceVariant
            onClicked: {
                countdown.cancel()
                Shell.dialogs.pop()
            }
        }
    }
}
