import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvane

// What covers the form while a login runs and after it: progress, the outcome,
// and the follow-up steps (code, Plex server, login URL). Server texts are
// shown as plain text.
Rectangle {
    id: status

    property ServerLoginModel model
    readonly property string state: model ? model.state : "idle"

    color: "#013C6B"
    radius: 16

    // Clicks on it must not reach the form it covers: a press there would send
    // the form again and register the server a second time.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    component WhiteLabel: Label {
        color: "white"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }

    component ChoiceRow: ItemDelegate {
        id: row
        property bool chosen: false
        property string mark: ""
        property string leading: ""
        property color leadingColor: "white"
        property int logoKind: -1
        property string title: ""
        property string subtitle: ""
        width: ListView.view ? ListView.view.width : 0
        height: subtitle === "" ? 48 : 58
        background: Rectangle {
            color: row.visualFocus ? "white" : row.chosen ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
            radius: 8
        }
        contentItem: RowLayout {
            spacing: 10
            Item {
                Layout.preferredWidth: 26
                Layout.preferredHeight: 26
                KindLogo {
                    anchors.fill: parent
                    visible: row.logoKind >= 0
                    kind: row.logoKind
                }
                Label {
                    anchors.centerIn: parent
                    visible: row.logoKind < 0
                    text: row.leading
                    color: row.leadingColor
                    font.pixelSize: 16
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.visualFocus ? "black" : "white"
                    font.pixelSize: 15
                }
                Label {
                    Layout.fillWidth: true
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.visualFocus ? "#555555" : Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 12
                }
            }
            Item {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                BusyIndicator {
                    anchors.fill: parent
                    visible: row.mark === "busy"
                    running: visible
                    Material.accent: "white"
                }
                Label {
                    anchors.centerIn: parent
                    visible: row.mark === "check" || row.mark === "failed"
                    text: row.mark === "failed" ? "\u2716" : "\u2714"
                    color: row.mark === "failed" ? "#FF5252" : (row.visualFocus ? "black" : "white")
                    font.pixelSize: 16
                }
            }
        }
    }

    component ButtonRow: RowLayout {
        property alias backText: back.text
        property alias goText: go.text
        property alias goEnabled: go.enabled
        signal backClicked()
        signal goClicked()
        Layout.fillWidth: true
        Layout.maximumWidth: 380
        Layout.alignment: Qt.AlignHCenter
        spacing: 12
        DialogButton {
            id: back
            objectName: "statusBackButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            fill: Qt.rgba(1, 1, 1, 0.16)
            ink: "white"
            text: qsTr("Back")
            onClicked: parent.backClicked()
        }
        DialogButton {
            id: go
            objectName: "statusGoButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            fill: enabled ? "white" : Qt.rgba(1, 1, 1, 0.3)
            ink: "#013C6B"
            onClicked: parent.goClicked()
        }
    }

    // Progress.
    ColumnLayout {
        objectName: "loadingView"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: status.state === "loading"
        spacing: 20
        WhiteLabel {
            text: qsTr("Logging in...")
            font.pixelSize: 20
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
            Material.accent: "white"
        }
    }

    // Success and failure.
    ColumnLayout {
        objectName: "outcomeView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: status.state === "success" || status.state === "fail"
        spacing: 14
        WhiteLabel {
            text: status.state === "success" ? qsTr("Login Success") : qsTr("Login Failed")
            font.pixelSize: 22
            font.bold: true
        }
        WhiteLabel {
            visible: status.state === "success"
            text: qsTr("Please enjoy the ocean of music~")
            font.pixelSize: 15
        }
        Flickable {
            objectName: "failureText"
            visible: status.state === "fail"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(failure.implicitHeight, 90)
            contentHeight: failure.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Label {
                id: failure
                width: parent.width
                text: status.model ? status.model.failureText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                font.pixelSize: 15
            }
        }
        WhiteLabel {
            text: status.state === "success" ? "\uD83C\uDF89" : "\uD83D\uDE29"
            font.pixelSize: 56
        }
        DialogButton {
            objectName: "outcomeButton"
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.alignment: Qt.AlignHCenter
            fill: "white"
            ink: "#013C6B"
            text: status.state === "success" ? qsTr("Enter Home Page") : qsTr("Relogin")
            onClicked: status.model.enterHomeAfterLogin()
        }
    }

    // The one-time code.
    ColumnLayout {
        objectName: "otpView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: status.state === "otp"
        spacing: 14
        onVisibleChanged: if (visible) { code.text = ""; code.forceActiveFocus() }
        WhiteLabel {
            text: qsTr("Enter Verification Code")
            font.pixelSize: 22
            font.bold: true
        }
        TextField {
            id: code
            objectName: "otpInput"
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.alignment: Qt.AlignHCenter
            placeholderText: qsTr("6-digit verification code")
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            color: "white"
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.6)
            Material.accent: "white"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            onAccepted: status.model.submitOtp(text)
        }
        Label {
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("The device will be remembered after successful login")
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        ButtonRow {
            goText: qsTr("Continue")
            goEnabled: status.model !== null && !status.model.otpBusy && status.model.canSubmitOtp(code.text)
            onBackClicked: status.model.goBack()
            onGoClicked: status.model.submitOtp(code.text)
        }
    }

    // The Plex server of the account.
    ColumnLayout {
        objectName: "plexView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: status.state === "selectPlexServer"
        spacing: 14
        WhiteLabel {
            text: qsTr("Please select a media library")
            font.pixelSize: 22
            font.bold: true
        }
        ListView {
            objectName: "plexList"
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: Math.min(contentHeight, 300)
            clip: true
            model: status.model ? status.model.plexResources : null
            delegate: ChoiceRow {
                required property string name
                required property string product
                logoKind: status.model ? status.model.serverType : -1
                title: name
                subtitle: product
                chosen: status.model !== null && name === status.model.selectedPlexResource
                mark: !chosen ? "" : status.model.plexBusy ? "busy" : status.model.plexFailed ? "failed" : "check"
                enabled: status.model !== null && !status.model.plexBusy
                onClicked: status.model.choosePlexResource(name)
            }
        }
        ButtonRow {
            goText: qsTr("Continue")
            goEnabled: status.model !== null && !status.model.plexBusy
            onBackClicked: status.model.goBack()
            onGoClicked: status.model.continueWithPlexServer()
        }
    }

    // The login URL.
    ColumnLayout {
        objectName: "hostChoiceView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: status.state === "selectHost"
        spacing: 14
        onVisibleChanged: if (visible) urls.forceActiveFocus()
        WhiteLabel {
            text: qsTr("Select Login URL")
            font.pixelSize: 22
            font.bold: true
        }
        ListView {
            id: urls
            objectName: "urlList"
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: Math.min(contentHeight, 300)
            clip: true
            keyNavigationEnabled: true
            model: status.model ? status.model.candidateUrls : null
            currentIndex: status.model ? status.model.selectedCandidate : 0
            delegate: ChoiceRow {
                required property string address
                required property int index
                // A filled mark for an encrypted address, a hollow one for plain http.
                leading: address.startsWith("https") ? "\u25CF" : "\u25CB"
                leadingColor: address.startsWith("https") ? "#4CD964" : "#FFB74D"
                title: address
                chosen: status.model !== null && index === status.model.selectedCandidate
                mark: chosen ? "check" : ""
                focusPolicy: Qt.StrongFocus
                onClicked: status.model.selectedCandidate = index
            }
        }
        ButtonRow {
            goText: qsTr("Login")
            onBackClicked: status.model.goBack()
            onGoClicked: status.model.loginWithSelectedUrl()
        }
    }
}
