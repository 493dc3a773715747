import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Tolvane

// The window background of the default theme: the picture, imported from a
// file, and its blur, shown in a preview; Save stores both, Reset drops them.
PageFrame {
    id: screen
    objectName: "customBackgroundPage"

    property string routeTitle: ""
    readonly property SettingsPageModel model: SettingsScreens.page("customBackground")
    readonly property var extras: model ? model.extras : ({})

    title: model ? model.title : ""
    desktopActions: [{ label: qsTr("Reset"), icon: qsTr("Reset"), action: () => screen.model.act("reset") }]

    Column {
        anchors.fill: parent

        Item {
            id: previewArea
            width: parent.width
            height: Math.max(0, parent.height - bottom.height)

            Rectangle {
                id: preview
                objectName: "backgroundPreview"
                anchors.centerIn: parent
                width: previewArea.width * 0.9
                height: previewArea.height * 0.9
                radius: 6
                color: Shell.theme.surfaceVariant
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.5)
                clip: true

                FilteredImage {
                    objectName: "backgroundPreviewImage"
                    anchors.fill: parent
                    anchors.margins: 1
                    source: screen.extras.image || ""
                    blur: screen.extras.blur || 0
                    sourceSize: Qt.size(1600, 1600)
                }
            }
        }

        Column {
            id: bottom
            width: parent.width
            spacing: 8

            Rectangle {
                width: parent.width
                height: 1
                color: Shell.theme.outline
                opacity: 0.25
            }
            Label {
                objectName: "blurLevelText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.extras.blurText || ""
                textFormat: Text.PlainText
                color: Shell.theme.onSurface
            }
            Row {
                x: 16
                width: parent.width - 32
                spacing: 8

                ToolButton {
                    id: importButton
                    objectName: "importBackground"
                    text: "🖼"
                    palette.buttonText: Shell.theme.onSurface
                    Accessible.name: qsTr("Import")
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    onClicked: imageDialog.open()
                }
                Slider {
                    id: blurSlider
                    objectName: "blurSlider"
                    width: parent.width - importButton.width - saveButton.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: 100
                    value: screen.extras.blur || 0
                    Accessible.name: qsTr("Blur Level")
                    onMoved: screen.model.act("blur", value)
                }
                Button {
                    id: saveButton
                    objectName: "saveBackground"
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    text: qsTr("Save")
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: screen.model.act("save")
                }
            }
            Item {
                width: 1
                height: Format.controlBarPadding(0, 0)
            }
        }
    }

    FileDialog {
        id: imageDialog
        objectName: "backgroundDialog"
        title: qsTr("Custom Background")
        nameFilters: [qsTr("Images") + " (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"]
        onAccepted: screen.model.act("import", selectedFile)
        onRejected: screen.model.act("import", "")
    }
}
