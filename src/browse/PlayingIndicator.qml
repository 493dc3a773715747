import QtQuick
import QtQuick.Controls
import Tolvane

// The mark of the song that plays: three bars, each moving with its own
// period, or a still glyph when the theme saves power.
Item {
    id: indicator

    property color color: Shell.theme.primary
    property bool still: false

    implicitWidth: 18
    implicitHeight: 16

    Label {
        objectName: "playingGlyph"
        visible: indicator.still
        anchors.centerIn: parent
        text: "▶"
        color: indicator.color
        font.pixelSize: 14
    }

    Row {
        objectName: "playingBars"
        visible: !indicator.still
        anchors.centerIn: parent
        height: indicator.height
        spacing: 2

        Repeater {
            model: [420, 560, 360]
            delegate: Rectangle {
                id: bar
                required property int modelData
                anchors.bottom: parent.bottom
                width: 4
                radius: 1
                color: indicator.color
                height: indicator.height * 0.4

                SequentialAnimation on height {
                    running: !indicator.still && indicator.visible
                    loops: Animation.Infinite
                    NumberAnimation { to: indicator.height; duration: bar.modelData }
                    NumberAnimation { to: indicator.height * 0.3; duration: bar.modelData }
                }
            }
        }
    }
}
