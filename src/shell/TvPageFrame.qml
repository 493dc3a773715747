import QtQuick
import QtQuick.Controls
import Tolvane

// The TV form of a page: the whole screen on the page's colour (a translucent
// dark one when it has none), an app bar with the title and the page's TV
// actions over a dark band that fades out downwards, and the body under it.
// Without a title there is no app bar.
Item {
    id: frame
    objectName: "tvPageFrame"

    property string title: ""
    property Component titleIcon: null
    property list<Item> tvActions
    // The page's own actions, [{label, icon, action}], the same list its desktop
    // toolbar shows; drawn as buttons when the page gives no TV actions of its own.
    property var pageActions: []
    property color backgroundColor: "transparent"
    property bool hasBackgroundColor: false
    default property alias body: bodyArea.data
    readonly property Item bodyArea: bodyArea
    readonly property int appBarHeight: title !== "" ? 64 : 0
    readonly property bool defaultTheme: Shell.drawsCustomBackground

    Rectangle {
        objectName: "tvBackground"
        anchors.fill: parent
        color: frame.hasBackgroundColor ? frame.backgroundColor : Qt.rgba(0, 0, 0, 0.6)
    }

    Item {
        id: bodyArea
        objectName: "tvBody"
        anchors.fill: parent
        anchors.topMargin: frame.appBarHeight
    }

    Item {
        objectName: "tvAppBar"
        visible: frame.title !== ""
        width: parent.width
        height: frame.appBarHeight

        Rectangle {
            anchors.fill: parent
            color: frame.defaultTheme ? "transparent" : Shell.theme.surface
        }
        Rectangle {
            objectName: "tvAppBarBand"
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.6) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Loader {
            id: tvTitleIcon
            objectName: "tvTitleIcon"
            anchors.left: parent.left
            anchors.leftMargin: 32
            anchors.verticalCenter: parent.verticalCenter
            active: frame.titleIcon !== null
            sourceComponent: frame.titleIcon
        }
        Label {
            objectName: "tvTitle"
            anchors.left: tvTitleIcon.active ? tvTitleIcon.right : parent.left
            anchors.leftMargin: tvTitleIcon.active ? 12 : 32
            anchors.right: pageActionRow.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: frame.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: frame.defaultTheme || !frame.hasBackgroundColor ? "white" : Shell.theme.onSurface
            font.pixelSize: Math.round(24 * Shell.theme.textScale)
            font.bold: true
        }
        Row {
            id: actions
            objectName: "tvActions"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            children: frame.tvActions
        }
        Row {
            id: pageActionRow
            objectName: "tvPageActions"
            anchors.right: actions.left
            anchors.rightMargin: frame.tvActions.length > 0 ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Repeater {
                model: frame.tvActions.length === 0 ? frame.pageActions.length : 0
                delegate: Button {
                    required property int index
                    readonly property var pageAction: frame.pageActions[index]
                    objectName: "tvPageAction" + index
                    text: pageAction.label
                    enabled: !!pageAction.action
                    focusPolicy: Qt.StrongFocus
                    flat: !activeFocus
                    palette.buttonText: frame.defaultTheme || !frame.hasBackgroundColor ? "white" : Shell.theme.onSurface
                    font.pixelSize: Math.round(18 * Shell.theme.textScale)
                    Accessible.name: pageAction.label
                    onClicked: pageAction.action()
                    Keys.onReturnPressed: pageAction.action()
                    Keys.onEnterPressed: pageAction.action()
                }
            }
        }
    }
}
