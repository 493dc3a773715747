import QtQuick
import QtQuick.Controls
import Tolvane

// Toasts above every window layer: coloured ones at the top centre, the text
// toast at the bottom centre and the loading overlay in the middle.
Item {
    id: overlay

    readonly property Toasts toasts: Shell.toasts

    Column {
        objectName: "kindToasts"
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Repeater {
            model: overlay.toasts

            delegate: Rectangle {
                id: pill
                objectName: "kindToast"
                required property string text
                required property color pillColor
                required property color iconColor
                required property int kind

                anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                width: Math.min(row.implicitWidth + 32, overlay.width - 48)
                height: row.implicitHeight + 16
                radius: height / 2
                color: pillColor

                Row {
                    id: row
                    anchors.centerIn: parent
                    spacing: 8
                    width: Math.min(implicitWidth, pill.width - 32)

                    Text {
                        text: pill.kind === 0 ? "\u2714" : pill.kind === 2 ? "\u26A0" : pill.kind === 3 ? "\u2716" : "\u2139"
                        color: pill.iconColor
                        font.pixelSize: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "kindToastText"
                        text: pill.text
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, overlay.width - 120)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    Rectangle {
        id: textPill
        objectName: "textToast"
        visible: overlay.toasts.textToastVisible
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 72
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(textLabel.implicitWidth + 32, overlay.width - 48)
        height: textLabel.implicitHeight + 16
        radius: height / 2
        color: "#cc222222"

        Text {
            id: textLabel
            anchors.centerIn: parent
            width: Math.min(implicitWidth, textPill.width - 32)
            text: overlay.toasts.textToast
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            elide: Text.ElideRight
        }
    }

    Item {
        objectName: "loadingOverlay"
        anchors.fill: parent
        visible: overlay.toasts.loadingVisible

        // Holds back input while the work runs.
        Rectangle {
            anchors.fill: parent
            color: "#40000000"

            MouseArea {
                anchors.fill: parent
            }
        }

        Rectangle {
            anchors.centerIn: parent
            width: Math.max(160, loadingRow.implicitWidth + 40)
            height: loadingRow.implicitHeight + 32
            radius: 12
            color: "#2b2b2b"

            Row {
                id: loadingRow
                anchors.centerIn: parent
                spacing: 12

                BusyIndicator {
                    visible: overlay.toasts.loadingProgress < 0
                    running: visible
                    width: 32
                    height: 32
                    anchors.verticalCenter: parent.verticalCenter
                }
                ProgressRing {
                    objectName: "loadingRing"
                    visible: overlay.toasts.loadingProgress >= 0
                    progress: Math.max(0, overlay.toasts.loadingProgress)
                    width: 32
                    height: 32
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: overlay.toasts.loadingMessage
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
