import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvane

// Page 1 of the connect page: the fields of the chosen kind, checked when the
// form is sent.
FocusScope {
    id: form

    property ServerLoginModel model
    // The fields' problems after the last submit.
    property var errors: ({})
    property Item lastFocused: null
    readonly property var order: [host, address, username, password, directSwitch, mainButton, reselect]

    function firstField() {
        for (let i = 0; i < order.length; ++i) {
            if (order[i].visible)
                return order[i]
        }
        return null
    }
    function focusFirst() {
        const first = firstField()
        if (first)
            first.forceActiveFocus()
    }
    function restoreFocus() {
        if (lastFocused && lastFocused.visible)
            lastFocused.forceActiveFocus()
        else
            focusFirst()
    }
    function move(step) {
        let current = -1
        for (let i = 0; i < order.length; ++i) {
            if (order[i].activeFocus)
                current = i
        }
        if (current < 0) {
            restoreFocus()
            return
        }
        for (let i = current + step; i >= 0 && i < order.length; i += step) {
            if (order[i].visible && order[i].enabled) {
                order[i].forceActiveFocus()
                return
            }
        }
    }
    function submit() {
        if (!model)
            return
        errors = model.validateForm(host.visible ? host.text : "", address.visible ? address.text : "",
            username.text, password.text)
        if (model.submitLoginForm(host.text, address.text, username.text, password.text))
            form.forceActiveFocus()
    }
    function reset() {
        errors = ({})
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Left && !(host.activeFocus || address.activeFocus || username.activeFocus
                || password.activeFocus)) {
            model.selectServerType(-1)
            event.accepted = true
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            move(event.key === Qt.Key_Up ? -1 : 1)
            event.accepted = true
        }
    }

    Connections {
        target: form.model
        function onReturnedToIdle() { form.restoreFocus() }
    }

    component Field: FocusScope {
        id: field
        property alias text: input.text
        property alias label: caption.text
        property alias placeholder: input.placeholderText
        property alias echoMode: input.echoMode
        property string error: ""
        property Item next: null
        signal submitted()
        Layout.fillWidth: true
        implicitHeight: fieldColumn.implicitHeight
        ColumnLayout {
            id: fieldColumn
            width: parent.width
            spacing: 4
            Label {
                id: caption
                color: Shell.theme.onSurfaceVariant
                font.pixelSize: 13
            }
            TextField {
                id: input
                objectName: field.objectName + "Input"
                Layout.fillWidth: true
                focus: true
                selectByMouse: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onActiveFocusChanged: if (activeFocus) form.lastFocused = field
                onAccepted: field.next ? field.next.forceActiveFocus() : field.submitted()
            }
            Label {
                visible: field.error !== ""
                text: field.error
                color: "#D32F2F"
                font.pixelSize: 12
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: Math.min(parent.width - 48, 520)
            spacing: 12

            Label {
                text: qsTr("Login")
                font.pixelSize: 24
                font.bold: true
                color: Shell.theme.onSurface
            }
            Field {
                id: host
                objectName: "hostField"
                visible: form.model !== null && form.model.showsHost
                label: qsTr("Host Address")
                placeholder: "http://"
                text: form.model ? form.model.presetHost : ""
                error: form.errors.host || ""
                next: address.visible ? address : username
            }
            Field {
                id: address
                objectName: "addressField"
                visible: form.model !== null && form.model.showsAddress
                label: qsTr("Address or QuickConnect ID")
                text: form.model ? form.model.presetAddress : ""
                error: form.errors.address || ""
                next: username
            }
            Field {
                id: username
                objectName: "usernameField"
                label: qsTr("Username")
                text: form.model ? form.model.presetUsername : ""
                error: form.errors.username || ""
                next: password
            }
            Field {
                id: password
                objectName: "passwordField"
                label: qsTr("Password")
                echoMode: TextInput.Password
                error: form.errors.password || ""
                onSubmitted: form.submit()
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: qsTr("Direct Mode")
                    color: Shell.theme.onSurface
                    font.pixelSize: 15
                }
                ToolButton {
                    objectName: "directModeInfo"
                    text: "\u24D8"
                    font.pixelSize: 18
                    focusPolicy: Qt.NoFocus
                    Accessible.name: qsTr("Direct Mode")
                    onClicked: directTip.open()
                    // Shown for 5 s at most, and not past the pointer's leaving.
                    HoverHandler {
                        onHoveredChanged: if (!hovered) directTip.close()
                    }
                    ToolTip {
                        id: directTip
                        objectName: "directModeTip"
                        timeout: 5000
                        width: Math.min(column.width, 420)
                        text: qsTr("Direct mode will bypass the data synchronization process between the application and the server, directly using data from the server. This can be useful when the music library is large, but some functions may be limited.")
                        contentItem: Text {
                            text: directTip.text
                            wrapMode: Text.Wrap
                            color: "white"
                            font.pixelSize: 13
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                Switch {
                    id: directSwitch
                    objectName: "directModeSwitch"
                    checked: form.model !== null && form.model.directMode
                    onToggled: form.model.directMode = checked
                    onActiveFocusChanged: if (activeFocus) form.lastFocused = directSwitch
                    indicator: Rectangle {
                        implicitWidth: 44
                        implicitHeight: 24
                        x: directSwitch.leftPadding
                        y: (directSwitch.height - height) / 2
                        radius: height / 2
                        color: directSwitch.checked ? Shell.theme.primary : "transparent"
                        border.width: 2
                        border.color: directSwitch.checked ? Shell.theme.primary : Shell.theme.outline
                        Rectangle {
                            width: 16
                            height: 16
                            radius: 8
                            y: 4
                            x: directSwitch.checked ? parent.width - width - 4 : 4
                            color: directSwitch.checked ? Shell.theme.onPrimary : Shell.theme.outline
                        }
                    }
                }
            }
            DialogButton {
                id: mainButton
                objectName: "loginButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: form.model && form.model.cancelAllowed && !form.model.relogin ? qsTr("Add") : qsTr("Login")
                fill: Shell.theme.primary
                ink: Shell.theme.onPrimary
                onClicked: form.submit()
                onActiveFocusChanged: if (activeFocus) form.lastFocused = mainButton
            }
            DialogButton {
                id: reselect
                objectName: "reselectButton"
                Layout.fillWidth: true
                text: qsTr("Reselect")
                fill: "transparent"
                ink: Shell.theme.primary
                onClicked: {
                    form.model.selectServerType(-1)
                    form.forceActiveFocus()
                }
                onActiveFocusChanged: if (activeFocus) form.lastFocused = reselect
            }
        }
    }
}
