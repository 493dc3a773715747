import QtQuick
import QtQuick.Controls
import Tolvane

// Adds a host line, or edits one the user entered.
PageFrame {
    id: page
    objectName: "hostLineEditPage"

    property string routeTitle: ""
    property hostLineRoute routeArguments
    readonly property HostLinesModel model: routeArguments.lines as HostLinesModel
    readonly property string oldUrl: routeArguments.url

    title: qsTr("Connection")
    desktopActions: [{ label: page.oldUrl === "" ? qsTr("Add") : qsTr("Save"),
                       icon: "✓", action: () => page.save() }]

    function save() {
        if (page.model)
            page.model.saveHostLine(page.oldUrl, field.text)
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: field.height + (warning.visible ? warning.height + 8 : 0)
        clip: true

        TextField {
            id: field
            objectName: "hostLineField"
            width: parent.width
            text: page.oldUrl
            placeholderText: "http://192.168.1.2:4533/"
            Accessible.name: qsTr("Address")
            color: Shell.theme.onSurface
            onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
            onAccepted: page.save()
            Component.onCompleted: forceActiveFocus()
            Component.onDestruction: if (activeFocus) Shell.shortcuts.textInputFocused = false
        }
        Label {
            id: warning
            objectName: "clearTextWarning"
            visible: page.model !== null && page.model.sendsInClear(field.text)
            y: field.height + 8
            width: parent.width
            text: page.model ? page.model.clearTextWarning() : ""
            color: "#F57C00"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
