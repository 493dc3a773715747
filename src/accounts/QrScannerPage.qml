import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Tolvane

// Reads another device's QR code and opens the send page for it. This build
// has no camera picture; a picture of the code, picked as a file, is read instead.
PageFrame {
    id: page
    objectName: "qrScannerPage"

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property QrScannerModel model: QrScannerModel {}

    title: qsTr("Scan QR Code")

    Rectangle {
        anchors.fill: parent
        color: "black"
        // The controls over the picture are light on dark in either theme.
        Material.theme: Material.Dark

        Column {
            objectName: "cameraError"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -band.height / 2
            width: parent.width - 48
            spacing: 12
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "⚠"
                color: "white"
                font.pixelSize: 40
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "white"
                text: qsTr("Scanning is unsupported on this device")
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Qt.rgba(1, 1, 1, 0.7)
                text: qsTr("Pick a picture of the QR code instead.")
            }
            AppButton {
                objectName: "pickImageButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Choose Image")
                Accessible.name: text
                highlighted: true
                enabled: !page.model.reading
                onClicked: imageDialog.open()
            }
        }

        Column {
            id: band
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Format.controlBarPadding(0, 0)

            Rectangle {
                width: parent.width
                height: scanLabel.implicitHeight + 24
                color: Qt.rgba(0, 0, 0, 0.6)
                Label {
                    id: scanLabel
                    objectName: "scanLabel"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                    color: "white"
                    text: page.model.scanText
                }
            }
            Rectangle {
                width: parent.width
                height: 64
                color: Qt.rgba(0, 0, 0, 0.45)
                AppButton {
                    objectName: "openButton"
                    anchors.centerIn: parent
                    text: qsTr("Open")
                    Accessible.name: text
                    highlighted: true
                    // Still seen on the dark band while there is nothing to open.
                    palette.disabled.buttonText: Qt.rgba(1, 1, 1, 0.4)
                    palette.disabled.brightText: Qt.rgba(1, 1, 1, 0.4)
                    enabled: page.model.hasValue
                    onClicked: Accounts.openScannedCode(page.model.value)
                }
            }
        }
    }

    FileDialog {
        id: imageDialog
        objectName: "imageDialog"
        title: qsTr("Choose Image")
        nameFilters: [qsTr("Images") + " (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"]
        onAccepted: page.model.openImageFile(selectedFile)
    }
}
