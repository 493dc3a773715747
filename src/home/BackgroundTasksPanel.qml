import QtQuick
import QtQuick.Controls
import Tolvane

// Every running task with its state; the download task leads to the download manager.
SheetFrame {
    id: panel
    objectName: "backgroundTasksPanel"

    title: qsTr("Background Task")

    ListView {
        id: list
        width: parent.width
        height: Math.min(contentHeight, 360)
        clip: true
        interactive: contentHeight > height
        model: Home.tasks.panelRows
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string title
            required property string subtitle
            required property bool active
            required property string route
            objectName: "backgroundTaskRow"
            width: ListView.view.width
            height: 60
            Accessible.name: title + " " + subtitle
            onClicked: {
                if (route === "")
                    return
                Shell.frame.overlayPanel.close()
                Shell.router.go(route)
            }
            contentItem: Item {
                Rectangle {
                    id: dot
                    width: 12
                    height: 12
                    radius: 6
                    anchors.verticalCenter: parent.verticalCenter
                    color: row.active ? "#4CAF50" : "#FF9800"
                }
                Column {
                    anchors.left: dot.right
                    anchors.leftMargin: 12
                    anchors.right: chevron.left
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        text: row.title
                        font.bold: true
                        color: Shell.theme.onSurface
                    }
                    Label {
                        width: parent.width
                        text: row.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Shell.theme.onSurfaceVariant
                    }
                }
                Label {
                    id: chevron
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.route !== "" ? "\u203A" : ""
                    font.pixelSize: 22
                    color: Shell.theme.onSurfaceVariant
                }
            }
        }
    }
}
