import QtQuick
import QtQuick.Controls
import Tolvane

// The last 1000 lines of the newest daily log, with secrets masked. It takes
// the keyboard focus; each release of Up or Down moves the text by 100.
PageFrame {
    id: page
    objectName: "logViewerPage"

    property string routeTitle: ""
    readonly property SettingsPageModel model: SettingsScreens.page("logViewer")
    readonly property string logText: model ? (model.extras.logText || "") : ""

    title: qsTr("Latest Log")
    focus: true

    Component.onCompleted: {
        flick.forceActiveFocus()
        Qt.callLater(() => page.model.act("load"))
    }
    onLogTextChanged: Qt.callLater(() => flick.contentY = Math.max(0, flick.contentHeight - flick.height))

    Flickable {
        id: flick
        objectName: "logScroll"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 16
        anchors.bottomMargin: Format.controlBarPadding(0, 0)
        clip: true
        focus: true
        contentWidth: width
        contentHeight: logEdit.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.name: page.title

        Keys.onReleased: event => {
            if (event.isAutoRepeat || (event.key !== Qt.Key_Down && event.key !== Qt.Key_Up))
                return
            const step = event.key === Qt.Key_Down ? 100 : -100
            flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, flick.contentY + step))
            event.accepted = true
        }

        TextEdit {
            id: logEdit
            objectName: "logText"
            width: Math.min(flick.width, 800)
            x: (flick.width - width) / 2
            text: page.logText
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Shell.theme.onSurface
            selectionColor: Shell.theme.primary
            font.pixelSize: 16
            Accessible.name: page.title
        }
    }
}
