import QtQuick
import QtQuick.Controls
import Tolvane

// The pinned header of a song list, 64 px high: "Play All" (or "Shuffle Play")
// with the count, then the extra action, multi-select and the play-mode
// switch; in multi-select mode "Select All" and "Finished".
Item {
    id: header

    property int total: 0
    property bool shuffle: false
    property bool multiSelect: false
    property bool allSelected: false
    property bool hasExtraAction: false
    property string extraActionIcon: "◎"
    property string extraActionName: ""

    signal play()
    signal playModeToggled()
    signal extraAction()
    signal multiSelectToggled()
    signal selectAll()

    implicitHeight: 64

    // Rounded at the top only: the lower corners are cut off below the edge.
    // The rows scroll under the pinned header, so a see-through colour lies
    // on the page's own background.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: 12
            color: Shell.theme.background
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Shell.drawsCustomBackground ? "#1AFFFFFF" : Shell.theme.surface
            }
        }
    }

    Item {
        objectName: "headerPlayBar"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        visible: !header.multiSelect

        Item {
            id: playArea
            objectName: "headerPlayAll"
            anchors.left: parent.left
            anchors.right: actions.left
            anchors.rightMargin: 8
            height: parent.height
            Accessible.role: Accessible.Button
            Accessible.name: playText.text
            TapHandler { onTapped: header.play() }

            Rectangle {
                id: badge
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: Shell.theme.primary
                Label {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 1
                    text: "▶"
                    color: Shell.theme.onPrimary
                    font.pixelSize: 13
                }
            }
            Label {
                id: playText
                objectName: "headerPlayText"
                anchors.left: badge.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Shell.theme.onSurface
                font.pixelSize: Math.round(15 * Shell.theme.textScale)
                text: "<b>" + (header.shuffle ? qsTr("Shuffle Play") : qsTr("Play All"))
                    + "</b><font size=\"2\" color=\"" + Shell.theme.onSurfaceVariant + "\">"
                    + qsTr(" (Total %n)", "", header.total) + "</font>"
            }
        }

        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            ToolButton {
                objectName: "headerExtraAction"
                visible: header.hasExtraAction
                text: header.extraActionIcon
                palette.buttonText: Shell.theme.onSurface
                Accessible.name: header.extraActionName
                ToolTip.visible: hovered
                ToolTip.text: header.extraActionName
                onClicked: header.extraAction()
            }
            ToolButton {
                objectName: "headerMultiSelect"
                text: "☑"
                palette.buttonText: Shell.theme.onSurface
                Accessible.name: qsTr("Multiple Selection")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: header.multiSelectToggled()
            }
            ToolButton {
                objectName: "headerPlayMode"
                text: header.shuffle ? "⤮" : "➔"
                palette.buttonText: header.shuffle ? Shell.theme.primary : Shell.theme.onSurface
                Accessible.name: header.shuffle ? qsTr("Shuffle Play") : qsTr("Sequential Play")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: header.playModeToggled()
            }
        }
    }

    Item {
        objectName: "headerSelectionBar"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        visible: header.multiSelect

        CheckBox {
            objectName: "headerSelectAll"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            checked: header.allSelected
            text: qsTr("Select All")
            Accessible.name: text
            onClicked: header.selectAll()
        }
        Button {
            objectName: "headerFinished"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: qsTr("Finished")
            Accessible.name: text
            onClicked: header.multiSelectToggled()
        }
    }
}
