import QtQuick
import QtQuick.Controls
import Tolvane

// The sleep-timer sheet: nine durations, the 60-minute one focused, and
// outside TV mode the switch that lets the song end before playback stops.
SheetFrame {
    id: sheet

    // Say with a toast that the timer started (the song menu asks for it).
    property bool confirmWithToast: false

    objectName: "sleepTimerPanel"
    showHandle: true
    sheetHeight: Math.min(sheet.screenHeight, content.implicitHeight + 40)

    SleepTimerPanelModel {
        id: timer
        service: NowPlaying
        announce: sheet.confirmWithToast
    }

    Column {
        id: content
        width: parent.width

        Item { width: 1; height: 16 }
        Label {
            x: 16
            width: parent.width - 32
            text: qsTr("Please select how long until playback stops")
            font.bold: true
            font.pixelSize: Math.round(16 * Shell.theme.textScale)
            color: Shell.theme.onSurface
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12 }

        Grid {
            id: grid
            objectName: "sleepTimerGrid"
            x: 16
            readonly property real available: content.width - 32
            // Counted on the panel's whole width: a 400 px panel has three.
            columns: timer.columnsFor(content.width)
            columnSpacing: 16
            rowSpacing: 0
            readonly property real cellWidth: (available - (columns - 1) * columnSpacing) / columns

            // In TV mode the remote's Back closes the sheet; every Back is taken here.
            Keys.onPressed: event => {
                if (timer.tvMode && event.key === Qt.Key_Back) {
                    timer.close()
                    event.accepted = true
                }
            }
            Keys.onReleased: event => {
                if (timer.tvMode && event.key === Qt.Key_Back)
                    event.accepted = true
            }

            Repeater {
                model: timer.durations
                delegate: Item {
                    id: cell
                    required property int minutes
                    required property string label
                    required property int index
                    width: grid.cellWidth
                    height: grid.cellWidth / 1.5
                    activeFocusOnTab: true
                    focus: minutes === 60
                    Accessible.role: Accessible.Button
                    Accessible.name: label
                    Accessible.onPressAction: timer.start(minutes)
                    Keys.onReturnPressed: timer.start(minutes)
                    Keys.onEnterPressed: timer.start(minutes)
                    KeyNavigation.right: index + 1 < timer.durations.count ? grid.children[index + 1] : null
                    KeyNavigation.left: index > 0 ? grid.children[index - 1] : null

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 50
                        radius: 10
                        color: Qt.rgba(Shell.theme.primary.r, Shell.theme.primary.g, Shell.theme.primary.b,
                                       cell.activeFocus ? 0.32 : 0.12)
                        border.width: cell.activeFocus ? 2 : 0
                        border.color: Shell.theme.primary
                        Label {
                            anchors.centerIn: parent
                            text: cell.label
                            color: Shell.theme.onSurface
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: timer.start(cell.minutes)
                    }
                }
            }
        }

        Item {
            objectName: "sleepTimerStopAfterSong"
            visible: !timer.tvMode
            width: parent.width
            height: visible ? row.implicitHeight + 20 : 0
            Row {
                id: row
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    text: timer.stopWhenSongFinished ? "\u2611" : "\u2610"
                    font.pixelSize: 20
                    color: timer.stopWhenSongFinished ? Shell.theme.primary : Shell.theme.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: qsTr("Stop when current song ends")
                    color: Shell.theme.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.CheckBox
                    Accessible.checkable: true
                    Accessible.checked: timer.stopWhenSongFinished
                    Accessible.name: text
                    Accessible.onPressAction: timer.toggleStopWhenSongFinished()
                    Accessible.onToggleAction: timer.toggleStopWhenSongFinished()
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: timer.toggleStopWhenSongFinished()
            }
        }
    }
}
