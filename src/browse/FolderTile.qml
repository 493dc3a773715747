import QtQuick
import QtQuick.Controls
import Tolvane

// One folder row of a folder list: its icon and name, two lines at most. A tap
// opens the folder's songs, unless the row is disabled (multi-select mode).
Item {
    id: tile

    property string name: ""
    property bool focused: false
    signal tapped()

    implicitHeight: 64
    Accessible.role: Accessible.ListItem
    Accessible.name: tile.name

    Rectangle {
        anchors.fill: parent
        color: hover.hovered || tile.focused ? Qt.alpha(Shell.theme.onSurface, 0.06) : "transparent"
    }
    HoverHandler { id: hover; enabled: tile.enabled }
    TapHandler { enabled: tile.enabled; onTapped: tile.tapped() }

    Label {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        horizontalAlignment: Text.AlignHCenter
        text: "▤"
        color: Shell.theme.primary
        font.pixelSize: 20
        opacity: tile.enabled ? 1 : 0.5
    }
    Label {
        objectName: "folderTileName"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: tile.name
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: Shell.theme.onSurface
        opacity: tile.enabled ? 1 : 0.5
        font.pixelSize: Math.round(15 * Shell.theme.textScale)
    }
}
