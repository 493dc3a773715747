import QtQuick
import QtQuick.Controls
import Tolvane

// The configured servers, the current one marked; a row opens its management page.
SettingsPageFrame {
    id: page
    objectName: "libraryListPage"

    property string routeTitle: ""
    readonly property ServerManagement management: Accounts.servers

    title: qsTr("Library List")
    desktopActions: [{ label: qsTr("Add"), icon: "+", action: () => page.management.openConnectPage() }]

    Component.onCompleted: management.reload()

    ServerSettingsSection {
        Repeater {
            model: page.management.servers
            delegate: ServerSettingsRow {
                id: serverRow
                required property string serverId
                required property string name
                required property string detail
                required property int kind
                required property bool current
                objectName: "serverRow"
                title: name
                subtitle: detail
                Accessible.description: detail
                leftPadding: 48
                onClicked: Shell.router.pushNamed("librarySettings", { id: serverId })

                KindLogo {
                    kind: serverRow.kind
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    objectName: "usingBadge"
                    visible: serverRow.current
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Using")
                    color: Shell.theme.primary
                    opacity: 0.8
                }
            }
        }
    }
}
