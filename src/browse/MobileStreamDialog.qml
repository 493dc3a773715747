import QtQuick
import QtQuick.Controls
import Tolvane

// Asked before a list plays on a mobile network that the settings keep songs
// off: "Lift" allows it from now on, "Lift this time only" plays this once.
// The panel's result is "lift" or "once"; Cancel closes it without one.
DialogCard {
    id: dialog

    objectName: "mobileStreamDialog"

    Label {
        width: parent.width
        text: qsTr("Tips")
        font.bold: true
        font.pixelSize: Math.round(17 * Shell.theme.textScale)
        color: Shell.theme.onSurface
    }
    Label {
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("The current setting prohibits the transfer of songs under mobile networks. Do you want to lift the restriction and continue playing?")
        color: Shell.theme.onSurface
    }
    DialogButton {
        objectName: "mobileStreamLift"
        width: parent.width
        text: qsTr("Lift")
        fill: Shell.theme.primary
        ink: Shell.theme.onPrimary
        Accessible.name: text
        onClicked: Shell.frame.overlayPanel.hide("lift")
    }
    DialogButton {
        objectName: "mobileStreamOnce"
        width: parent.width
        text: qsTr("Lift this time only")
        fill: Shell.theme.surfaceVariant
        ink: Shell.theme.onSurface
        Accessible.name: text
        onClicked: Shell.frame.overlayPanel.hide("once")
    }
    DialogButton {
        objectName: "mobileStreamCancel"
        width: parent.width
        text: qsTr("Cancel")
        fill: Shell.theme.surfaceVariant
        ink: Shell.theme.onSurface
        Accessible.name: text
        onClicked: Shell.frame.overlayPanel.close()
    }
}
