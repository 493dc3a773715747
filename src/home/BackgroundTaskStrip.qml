import QtQuick
import QtQuick.Controls
import Tolvane

// The newest running task at the foot of the sidebar, with a running bar; a
// tap opens the task panel when some task has details. Downloads never show
// here, and with nothing else running the strip takes no room.
Item {
    id: strip
    objectName: "backgroundTaskStrip"

    readonly property BackgroundTasksModel tasks: Home.tasks

    visible: tasks.stripShown
    implicitHeight: tasks.stripShown ? column.height : 0
    Accessible.role: Accessible.Button
    Accessible.name: tasks.stripText

    Column {
        id: column
        width: parent.width
        spacing: 4

        Label {
            objectName: "backgroundTaskText"
            width: parent.width
            text: strip.tasks.stripText
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Shell.theme.onSurface
            opacity: 0.6
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ProgressBar {
            width: parent.width
            height: 4
            indeterminate: strip.visible
        }
    }

    TapHandler {
        onTapped: {
            if (strip.tasks.canOpenPanel)
                Shell.frame.overlayPanel.showUrl("qrc:/Tolvane/BackgroundTasksPanel.qml")
        }
    }
}
