import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Tolvane

// The download folder and quality for the given songs, and the start of their download.
SheetFrame {
    id: dialog
    objectName: "downloadSettingsDialog"

    property var songs: []
    readonly property LocalFileActions files: Home.files

    title: qsTr("Download Settings")
    sheetHeight: 420

    Column {
        width: parent.width
        spacing: 16
        padding: 20

        Button {
            objectName: "startDownload"
            anchors.right: parent.right
            anchors.rightMargin: 40
            flat: true
            text: qsTr("Start Download")
            Accessible.name: text
            onClicked: dialog.files.startSongDownloads(dialog.songs)
        }

        Rectangle {
            width: parent.width - 40
            height: locationColumn.height + 24
            radius: 10
            color: Shell.theme.surfaceVariant
            Column {
                id: locationColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Label {
                    text: qsTr("Download Location")
                    font.bold: true
                    color: Shell.theme.onSurface
                }
                Row {
                    width: parent.width
                    spacing: 8
                    // A folder may be typed too ("~" stands for the home folder); Enter takes it.
                    TextField {
                        id: location
                        objectName: "downloadLocation"
                        width: parent.width - change.width - 8
                        text: dialog.files.downloadLocation
                        selectByMouse: true
                        opacity: activeFocus ? 1 : 0.6
                        Accessible.name: qsTr("Download Location")
                        onAccepted: {
                            dialog.files.chooseDownloadLocation(text.trim())
                            text = Qt.binding(() => dialog.files.downloadLocation)
                        }
                    }
                    AppButton {
                        id: change
                        objectName: "changeLocation"
                        text: qsTr("Change")
                        Accessible.name: text
                        onClicked: {
                            picker.currentFolder = dialog.files.downloadLocationUrl
                            picker.open()
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width - 40
            height: qualityColumn.height + 24
            radius: 10
            color: Shell.theme.surfaceVariant
            Column {
                id: qualityColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Label {
                    text: qsTr("Download Quality")
                    font.bold: true
                    color: Shell.theme.onSurface
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: dialog.files.qualities
                        // Drawn here: the style's highlighted button put light text
                        // on a light fill in the dark theme.
                        delegate: Button {
                            id: chip
                            required property int index
                            required property string label
                            objectName: "qualityChip"
                            text: label
                            checkable: true
                            checked: index === dialog.files.qualityIndex
                            Accessible.name: label
                            onClicked: dialog.files.selectQuality(index)
                            contentItem: Label {
                                text: chip.text
                                color: chip.checked ? Shell.theme.onPrimary : Shell.theme.onSurface
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                implicitHeight: 32
                                radius: 16
                                color: chip.checked ? Shell.theme.primary : "transparent"
                                border.width: 1
                                border.color: chip.checked ? Shell.theme.primary : Shell.theme.outlineVariant
                            }
                        }
                    }
                }
            }
        }
    }

    FolderDialog {
        id: picker
        objectName: "downloadFolderPicker"
        title: qsTr("Select download location")
        onAccepted: {
            dialog.files.chooseDownloadLocation(selectedFolder.toString())
            location.text = Qt.binding(() => dialog.files.downloadLocation)
        }
        onRejected: dialog.files.chooseDownloadLocation("")
    }
}
