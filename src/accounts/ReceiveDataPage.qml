import QtQuick
import QtQuick.Controls
import Tolvane

// This device waits for another one's servers: its address as a QR code and
// as text, and the question when a sender asks.
PageFrame {
    id: page
    objectName: "receiveDataPage"

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property ReceiveDataModel model: ReceiveDataModel {
        toasts: Shell.toasts
        onReceived: payload => Shell.router.replace("data_transfer", payload)
    }
    readonly property bool landscape: Shell.frame.screenLayout.landscape
    readonly property bool wide: Shell.frame.screenLayout.isWide
    readonly property real side: ViewerLayout.codeSide(body.width / (landscape ? 2 : 1), body.height)

    title: qsTr("Add by QR Code")

    Flickable {
        id: body
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: layout.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Grid {
            id: layout
            width: body.width
            columns: page.landscape ? 2 : 1
            spacing: 32

            Column {
                id: codeBlock
                spacing: 12
                width: page.side

                Rectangle {
                    objectName: "qrSquare"
                    width: page.side
                    height: page.side
                    radius: 8
                    color: "white"

                    QrCodeView {
                        objectName: "qrCode"
                        anchors.fill: parent
                        anchors.margins: 12
                        visible: page.model.serving
                        text: page.model.qrText
                    }
                    Label {
                        objectName: "noAddress"
                        visible: !page.model.serving
                        anchors.centerIn: parent
                        width: parent.width - 32
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: "#333333"
                        text: qsTr("No local network address")
                    }
                    Rectangle {
                        objectName: "consentOverlay"
                        anchors.fill: parent
                        radius: 8
                        color: "#202020"
                        opacity: page.model.pending ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: 200 } }

                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 32
                            spacing: 16
                            Label {
                                objectName: "consentText"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                color: "white"
                                textFormat: Text.PlainText
                                text: (page.model.pendingPeerName !== "" ? page.model.pendingPeerName
                                                                         : qsTr("Unknown"))
                                      + qsTr(" wants to share data with you")
                            }
                            Label {
                                objectName: "checkDigits"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                color: "white"
                                font.pixelSize: 28
                                font.bold: true
                                font.letterSpacing: 4
                                text: page.model.check
                            }
                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 12
                                AppButton {
                                    objectName: "acceptButton"
                                    text: qsTr("Accept")
                                    Accessible.name: text
                                    highlighted: true
                                    onClicked: page.model.accept()
                                }
                                AppButton {
                                    objectName: "rejectButton"
                                    text: qsTr("Reject")
                                    Accessible.name: text
                                    onClicked: page.model.reject()
                                }
                            }
                        }
                    }
                }
                ItemDelegate {
                    objectName: "addressRow"
                    width: parent.width
                    visible: page.model.serving
                    text: page.model.addressText + "   " + qsTr("Copy")
                    Accessible.name: page.model.addressText
                    onClicked: ViewerLayout.copyText(page.model.qrText, Shell.toasts)
                }
                Label {
                    objectName: "keyText"
                    width: parent.width
                    visible: page.model.serving
                    wrapMode: Text.WrapAnywhere
                    color: Shell.theme.onSurfaceVariant
                    font.pixelSize: 12
                    text: qsTr("Key: ") + page.model.keyText
                }
            }
            // Beside the code the text block stands in the middle of the page's
            // height; under it, it starts at the top.
            Item {
                width: page.landscape ? layout.width - page.side - layout.spacing : layout.width
                height: page.landscape ? Math.max(body.height, codeBlock.height) : textBlock.height
                Column {
                    id: textBlock
                    objectName: "receiveTextBlock"
                    spacing: 8
                    width: parent.width
                    y: page.landscape ? (parent.height - height) / 2 : 0
                    Label {
                        objectName: "friendlyName"
                        width: parent.width
                        wrapMode: Text.WrapAnywhere
                        color: Shell.theme.onSurface
                        font.bold: true
                        font.pixelSize: page.wide ? 70 : 40
                        text: page.model.friendlyName
                        textFormat: Text.PlainText
                    }
                    Label {
                        color: Shell.theme.onSurfaceVariant
                        text: qsTr("Device Name")
                    }
                    Label {
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: Shell.theme.onSurface
                        text: qsTr("Please open 'Tolvane' on another device, scan the QR code or enter the URL to add.")
                    }
                }
            }
        }
    }
}
