import QtQuick
import QtQuick.Controls
import Tolvane

// Every download task with its status; a tap pauses or resumes one, its
// button removes it, the toolbar pauses, starts or cancels them all.
PageFrame {
    id: page
    property string routeTitle: ""
    objectName: "downloadManagerPage"

    readonly property DownloadManagerModel downloads: Home.downloads

    title: qsTr("Download Manage")
    desktopActions: [{
        label: page.downloads.anyActive ? qsTr("Pause All") : qsTr("Start All"),
        icon: page.downloads.anyActive ? "\u23F8" : "\u25B6",
        action: () => page.downloads.toggleAllDownloads()
    }, {
        label: qsTr("Cancel All"),
        icon: "\u2715",
        action: () => page.downloads.cancelAllDownloads()
    }]

    Component.onCompleted: downloads.reload()

    ListView {
        id: list
        objectName: "downloadList"
        anchors.fill: parent
        visible: !page.downloads.empty
        clip: true
        model: page.downloads.tasks
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string songId
            required property string title
            required property string statusLine
            objectName: "downloadRow"
            width: ListView.view.width
            height: 60
            Accessible.name: title + " " + statusLine
            onClicked: page.downloads.toggleDownloadTask(songId)
            contentItem: Item {
                Label {
                    id: number
                    width: 26
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: row.index + 1
                    color: Shell.theme.onSurfaceVariant
                }
                Column {
                    anchors.left: number.right
                    anchors.leftMargin: 12
                    anchors.right: remove.left
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        objectName: "downloadTitle"
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Shell.theme.onSurface
                    }
                    Label {
                        objectName: "downloadStatus"
                        width: parent.width
                        text: row.statusLine
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Shell.theme.onSurfaceVariant
                    }
                }
                ToolButton {
                    id: remove
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2715"
                    palette.buttonText: Shell.theme.onSurface
                    Accessible.name: qsTr("Remove") + " " + row.title
                    onClicked: page.downloads.removeDownloadTask(row.songId)
                }
            }
        }
        footer: ListStatusFooter {
            width: ListView.view ? ListView.view.width : 0
        }
    }

    Column {
        objectName: "downloadsEmpty"
        visible: page.downloads.empty
        anchors.centerIn: parent
        spacing: 16
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u2B07"
            font.pixelSize: 64
            color: Shell.theme.onSurfaceVariant
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("No download task")
            font.pixelSize: 16
            color: Shell.theme.onSurfaceVariant
        }
    }
}
