import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvane

// The layer through which a server is added: the header, the list of kinds and
// the login form side by side in a switch only the model moves, and the status
// view sliding over the switch while a login runs.
Rectangle {
    id: page

    property ServerLoginModel model
    readonly property bool landscape: width > height
    readonly property string loginState: model ? model.state : "idle"

    color: Shell.theme.background
    focus: true

    // Nothing under the page takes a click or a key.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    // The strip along the top moves the window.
    Item {
        id: dragStrip
        objectName: "dragStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 50
        z: 2
        DragHandler {
            target: null
            onActiveChanged: if (active && page.Window.window) page.Window.window.startSystemMove()
        }
    }

    GridLayout {
        anchors.fill: parent
        anchors.topMargin: page.landscape ? 0 : 50
        flow: page.landscape ? GridLayout.LeftToRight : GridLayout.TopToBottom
        rows: page.landscape ? 1 : 2
        columns: page.landscape ? 2 : 1
        rowSpacing: 0
        columnSpacing: 0

        ConnectHeader {
            id: header
            objectName: "connectHeader"
            model: page.model
            vertical: page.landscape
            Layout.fillHeight: page.landscape
            Layout.fillWidth: !page.landscape
            Layout.preferredWidth: page.landscape ? 220 : -1
            Layout.preferredHeight: page.landscape ? -1 : 170
        }

        Item {
            id: main
            objectName: "connectMain"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Item {
                id: pages
                anchors.fill: parent
                anchors.topMargin: page.landscape ? 40 : 0

                WelcomePage {
                    id: welcome
                    objectName: "welcomePage"
                    model: page.model
                    width: pages.width
                    height: pages.height
                    x: -(page.model ? page.model.page : 0) * pages.width
                    focus: !page.model || page.model.page === 0
                    Behavior on x {
                        NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0.0, 1.0, 1.0, 1, 1] }
                    }
                }
                LoginForm {
                    id: form
                    objectName: "loginForm"
                    model: page.model
                    width: pages.width
                    height: pages.height
                    x: welcome.x + pages.width
                    focus: page.model !== null && page.model.page === 1
                }
            }

            LoginStatusView {
                id: status
                objectName: "statusView"
                model: page.model
                readonly property bool shown: page.loginState !== "idle"
                x: 16
                width: parent.width - 32
                height: parent.height - 32 - (page.landscape ? 0 : 80)
                y: shown ? 16 : parent.height
                visible: y < parent.height
                Behavior on y {
                    NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1, 1] }
                }
            }
        }
    }

    Connections {
        target: page.model
        function onChanged() {
            if (!page.model)
                return
            if (page.model.page === 0 && pageShownBefore !== 0)
                Qt.callLater(() => welcome.list.forceActiveFocus())
            else if (page.model.page === 1 && pageShownBefore !== 1)
                Qt.callLater(() => { form.reset(); form.focusFirst() })
            pageShownBefore = page.model.page
        }
    }
    property int pageShownBefore: 0

    Component.onCompleted: Qt.callLater(() => welcome.list.forceActiveFocus())
    Component.onDestruction: if (model) model.pageHidden()
}
