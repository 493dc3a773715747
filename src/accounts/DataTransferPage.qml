import QtQuick
import QtQuick.Controls
import Tolvane

// Send mode: the servers of this device to send and the device they go to.
// Receive mode: what arrived, with its addresses, to look at and save.
SettingsPageFrame {
    id: page
    objectName: "dataTransferPage"

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property DataTransferModel model: DataTransferModel {
        management: Accounts.servers
        arguments: page.routeArguments ? page.routeArguments : ({})
    }

    title: model.isSender ? qsTr("Send Data") : qsTr("Receive Data")

    ServerSettingsSection {
        objectName: "targetSection"
        visible: page.model.isSender
        header: qsTr("Target Device")
        ServerSettingsRow {
            objectName: "targetRow"
            title: page.model.targetName !== "" ? page.model.targetName : qsTr("Unknown")
            value: page.model.targetAddress !== "" ? page.model.targetAddress
                                                   : qsTr("Not a device on this network")
            titleColor: Shell.theme.onSurface
        }
        ServerSettingsRow {
            objectName: "checkRow"
            visible: page.model.check !== ""
            title: qsTr("Check Code")
            value: page.model.check
        }
    }

    ServerSettingsSection {
        visible: page.model.showsCustomApiRow
        ItemDelegate {
            id: customRow
            objectName: "customApiRow"
            width: parent.width
            Accessible.name: qsTr("Custom API")
            Accessible.role: Accessible.CheckBox
            leftPadding: 16
            rightPadding: 8
            background: Rectangle {
                color: customRow.down || customRow.hovered ? Shell.theme.surfaceVariant : Shell.theme.raisedSurface
            }
            contentItem: Item {
                implicitHeight: Math.max(34, customColumn.implicitHeight, customSwitch.implicitHeight)
                Column {
                    id: customColumn
                    anchors.left: parent.left
                    anchors.right: customSwitch.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        width: parent.width
                        text: "⚙  " + qsTr("Custom API")
                        color: Shell.theme.onSurface
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "customApiAddresses"
                        visible: text !== ""
                        width: parent.width
                        text: page.model.customApiAddresses
                        textFormat: Text.PlainText
                        color: Shell.theme.onSurfaceVariant
                        font.pixelSize: 12
                        wrapMode: Text.WrapAnywhere
                    }
                }
                AppSwitch {
                    id: customSwitch
                    objectName: "customApiSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: page.model.customApiSwitch
                    Accessible.name: qsTr("Custom API")
                    onToggled: page.model.customApiSwitch = checked
                }
            }
            onClicked: page.model.customApiSwitch = !page.model.customApiSwitch
        }
    }

    ServerSettingsSection {
        objectName: "serversSection"
        visible: page.model.hasServers
        header: qsTr("Library List")
        Repeater {
            model: page.model.servers
            delegate: ItemDelegate {
                id: serverRow
                required property string serverId
                required property string name
                required property int kind
                required property bool ticked
                required property string hosts
                required property bool known
                objectName: "transferServerRow"
                width: parent ? parent.width : 0
                leftPadding: 14
                rightPadding: 8
                topPadding: 10
                bottomPadding: 10
                Accessible.name: name
                Accessible.role: Accessible.CheckBox
                background: Rectangle {
                    color: serverRow.down || serverRow.hovered ? Shell.theme.surfaceVariant : Shell.theme.raisedSurface
                }
                contentItem: Item {
                    implicitHeight: Math.max(40, serverColumn.implicitHeight, serverSwitch.implicitHeight)
                    KindLogo {
                        id: logo
                        kind: serverRow.kind
                        width: 30
                        height: 30
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        id: serverColumn
                        anchors.left: logo.right
                        anchors.leftMargin: 12
                        anchors.right: serverSwitch.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Label {
                            width: parent.width
                            text: serverRow.name
                            textFormat: Text.PlainText
                            color: Shell.theme.onSurface
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "serverHosts"
                            width: parent.width
                            text: serverRow.hosts
                            textFormat: Text.PlainText
                            color: Shell.theme.onSurfaceVariant
                            font.pixelSize: 12
                            wrapMode: Text.WrapAnywhere
                        }
                        Label {
                            objectName: "knownServer"
                            visible: serverRow.known
                            width: parent.width
                            text: qsTr("Already on this device")
                            color: Shell.theme.primary
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    AppSwitch {
                        id: serverSwitch
                        objectName: "serverSwitch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: serverRow.ticked
                        Accessible.name: serverRow.name
                        onToggled: page.model.tick(serverRow.serverId, checked)
                    }
                }
                onClicked: page.model.tick(serverId, !ticked)
            }
        }
    }

    ServerSettingsSection {
        ServerSettingsRow {
            objectName: "actionRow"
            enabled: page.model.canSendOrSave
            title: page.model.actionText
            titleColor: Shell.theme.primary
            onClicked: page.model.act()
        }
    }
}
