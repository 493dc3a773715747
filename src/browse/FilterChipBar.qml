import QtQuick
import QtQuick.Controls
import Tolvane

// A row of chips that scrolls sideways, 8 px apart, with one action button
// after it.
Item {
    id: bar

    default property alias chips: chipRow.data
    property string actionIcon: "⚙"
    property string actionName: ""
    signal action()

    implicitHeight: Math.max(40, chipRow.implicitHeight + 8)

    Flickable {
        objectName: "filterChips"
        anchors.left: parent.left
        anchors.right: actionButton.left
        anchors.rightMargin: 4
        height: parent.height
        contentWidth: chipRow.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }
    ToolButton {
        id: actionButton
        objectName: "filterChipAction"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: bar.actionIcon
        palette.buttonText: Shell.theme.onSurface
        Accessible.name: bar.actionName
        onClicked: bar.action()
    }
}
