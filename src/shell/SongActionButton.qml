import QtQuick
import QtQuick.Controls
import Tolvane

// One entry of the song action sheet: a round icon button with its label
// under it, at most two lines. A disabled entry is drawn faded and ignores taps.
Item {
    id: entry

    property string icon: ""
    property string label: ""
    property bool entryEnabled: true
    signal activated()

    width: 80
    height: 48 + 6 + labelText.height

    Rectangle {
        id: circle
        anchors.horizontalCenter: parent.horizontalCenter
        width: 48
        height: 48
        radius: 24
        color: area.pressed && entry.entryEnabled
            ? Qt.rgba(Shell.theme.primary.r, Shell.theme.primary.g, Shell.theme.primary.b, 0.24)
            : Qt.rgba(Shell.theme.onSurface.r, Shell.theme.onSurface.g, Shell.theme.onSurface.b, Shell.theme.dark ? 0.12 : 0.06)
        opacity: entry.entryEnabled ? 1 : 0.38

        Label {
            anchors.centerIn: parent
            text: entry.icon
            color: Shell.theme.onSurface
            font.pixelSize: Math.round(20 * Shell.theme.textScale)
        }
    }
    Label {
        id: labelText
        anchors.top: circle.bottom
        anchors.topMargin: 6
        width: parent.width
        text: entry.label
        color: Shell.theme.onSurface
        opacity: entry.entryEnabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: Math.round(12 * Shell.theme.textScale)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: entry.entryEnabled
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.activated()
    }
}
