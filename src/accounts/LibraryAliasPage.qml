import QtQuick
import QtQuick.Controls
import Tolvane

// The server's alias; blank clears it.
SettingsPageFrame {
    id: page
    objectName: "libraryAliasPage"

    property string routeTitle: ""
    property libraryRoute routeArguments
    readonly property string serverId: routeArguments.serverId

    function save() { Accounts.servers.saveAlias(page.serverId, field.text) }

    title: qsTr("Alias")
    desktopActions: [{ label: qsTr("Save"), icon: "✓", action: () => page.save() }]

    Component.onCompleted: {
        field.text = Accounts.servers.nickname(serverId)
        Qt.callLater(() => field.forceActiveFocus())
    }
    Component.onDestruction: Shell.shortcuts.textInputFocused = false

    ServerSettingsSection {
        TextField {
            id: field
            objectName: "aliasField"
            width: parent.width
            placeholderText: qsTr("Alias")
            Accessible.name: placeholderText
            selectByMouse: true
            leftPadding: 12
            onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
            onAccepted: page.save()
        }
    }
}
