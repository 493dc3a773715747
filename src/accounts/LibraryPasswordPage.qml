import QtQuick
import QtQuick.Controls
import Tolvane

// A new stored password; kept only when the server logs in with it.
SettingsPageFrame {
    id: page
    objectName: "libraryPasswordPage"

    property string routeTitle: ""
    property libraryRoute routeArguments
    readonly property string serverId: routeArguments.serverId

    function save() { Accounts.servers.savePassword(page.serverId, field.text) }

    title: qsTr("Password")
    desktopActions: [{ label: qsTr("Save"), icon: "✓", action: () => page.save() }]

    Component.onCompleted: Qt.callLater(() => field.forceActiveFocus())
    Component.onDestruction: Shell.shortcuts.textInputFocused = false

    ServerSettingsSection {
        TextField {
            id: field
            objectName: "passwordField"
            width: parent.width
            placeholderText: qsTr("New password")
            Accessible.name: placeholderText
            echoMode: TextInput.Password
            leftPadding: 12
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
            onAccepted: page.save()
        }
    }
    Label {
        x: (parent.width - width) / 2
        width: Math.min(parent.width - 48, 704)
        text: qsTr("Change the login password saved by the application")
        color: Shell.theme.onSurfaceVariant
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
