import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvane

// The playback speed sheet: the current speed, a slider from 0 to 2 that sets
// the rate when it is let go, and five presets.
SheetFrame {
    id: sheet

    objectName: "playbackSpeedDialog"
    showHandle: true
    sheetHeight: Math.min(sheet.screenHeight, body.implicitHeight + 80)

    PlaybackSpeedModel {
        id: speedModel
        service: NowPlaying
    }

    Label {
        id: header
        x: 16
        y: 16
        width: parent.width - 32
        text: qsTr("Speed")
        font.bold: true
        font.pixelSize: Math.round(17 * Shell.theme.textScale)
        color: Shell.theme.onSurface
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Column {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: 16
        width: parent.width
        spacing: 16

        Label {
            objectName: "playbackSpeedCurrent"
            x: 16
            text: qsTr("Current: ") + speedModel.speedText + "x"
            color: Shell.theme.onSurface
            font.pixelSize: Math.round(15 * Shell.theme.textScale)
        }

        Item {
            x: 16
            width: parent.width - 32
            height: 100

            Slider {
                id: slider
                objectName: "playbackSpeedSlider"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 2
                stepSize: 0.1
                snapMode: Slider.SnapAlways
                value: speedModel.speed
                Accessible.name: qsTr("Speed")
                onMoved: speedModel.drag(value)
                onPressedChanged: {
                    if (!pressed)
                        speedModel.dragEnded()
                }
                // Keys move the handle a step and set the rate at once.
                Keys.onReleased: event => {
                    if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                        speedModel.dragEnded()
                        event.accepted = true
                    }
                }
            }
            Row {
                id: marks
                anchors.top: slider.bottom
                anchors.left: slider.left
                anchors.right: slider.right
                anchors.leftMargin: slider.leftPadding + slider.handle.width / 2
                anchors.rightMargin: slider.rightPadding + slider.handle.width / 2
                height: 10
                Repeater {
                    model: 21
                    delegate: Item {
                        required property int index
                        width: index === 20 ? 0 : marks.width / 20
                        height: marks.height
                        Rectangle {
                            width: 1
                            height: index % 5 === 0 ? 8 : 4
                            color: Shell.theme.outline
                        }
                    }
                }
            }
            Repeater {
                model: 3
                delegate: Label {
                    required property int index
                    anchors.top: marks.bottom
                    x: marks.x + marks.width * index / 2 - width / 2
                    text: (index).toFixed(1) + "x"
                    font.pixelSize: 11
                    color: Shell.theme.onSurfaceVariant
                }
            }        }

        Flow {
            x: 16
            width: parent.width - 32
            spacing: 16
            Repeater {
                model: speedModel.presets
                delegate: Rectangle {
                    id: preset
                    required property double speed
                    required property string label
                    readonly property bool current: speedModel.speed === speed
                    width: 48
                    height: 48
                    radius: 24
                    border.width: 1
                    border.color: Shell.theme.primary
                    color: current ? Qt.rgba(Shell.theme.primary.r, Shell.theme.primary.g, Shell.theme.primary.b, 0.2)
                                   : "transparent"
                    Label {
                        anchors.centerIn: parent
                        text: preset.label
                        color: Shell.theme.onSurface
                        font.pixelSize: 13
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: speedModel.choosePreset(preset.speed)
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: speedModel.choosePreset(preset.speed)
                    }
                }
            }
        }
    }
}
