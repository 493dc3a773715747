import QtQuick
import QtQuick.Controls
import Tolvane

// The frame of one page: a toolbar (back button, title, the page's own items,
// then Settings, ThemeSettings, Update and Reconnect) over the page body. The
// program-wide entries fold into an overflow menu when the toolbar is narrow.
// Without a title there is no toolbar. In TV mode the page is drawn in the
// TV frame instead, with the page's TV actions (or its toolbar items when it has none).
Item {
    id: frame

    property string title: ""
    // The end of the title that is drawn in the theme's colour (a searched keyword).
    property string titleAccent: ""
    // The page's own toolbar items: [{label, icon, action}].
    property var desktopActions: []
    property list<Item> tvActions
    property color backgroundColor: "transparent"
    property bool hasBackgroundColor: false
    // True for pages whose content scrolls under the toolbar: both settings entries always show.
    property bool pageToolbar: false
    // A page that shows a view of its own over itself closes that first; without one Back leaves the page.
    property var backAction: null
    // Drawn just before the title (a server kind's logo, say).
    property Component titleIcon: null
    default property alias body: content.data
    // The overflow menu, once the toolbar's overflow button was first clicked.
    property Menu overflowMenu: null

    // The location of the page this frame shows, read once after the first drawing.
    property string currentLocation: ""
    readonly property ToolbarEntriesModel entries: ToolbarEntriesModel {
        currentLocation: frame.currentLocation
        pageToolbar: frame.pageToolbar
        update: Shell.frame.update
    }
    readonly property int toolbarHeight: title !== "" && !Shell.tvMode ? 52 : 0
    // Room for the title, back button and page items before the entries fold.
    readonly property bool folded: toolbar.width < titleLabel.implicitWidth + 120
        + (frame.desktopActions.length + frame.entries.count) * 40

    Component.onCompleted: Qt.callLater(() => frame.currentLocation = Shell.router.currentLocation)

    // What went wrong with the current server; the Reconnect entry shows it.
    readonly property string serverProblem: Shell.frame.serverPresence.serverProblem

    function labelOf(entry) {
        switch (entry) {
        case "Settings": return qsTr("Settings")
        case "ThemeSettings": return qsTr("Theme Settings")
        case "Update": return qsTr("Update")
        default: return qsTr("Reconnect")
            + (frame.serverProblem !== "" ? " (" + frame.serverProblem + ")" : "")
        }
    }
    function iconOf(entry) {
        switch (entry) {
        case "Settings": return "⚙"
        case "ThemeSettings": return "◐"
        case "Update": return "⬆"
        default: return "↻"
        }
    }
    function run(entry) {
        switch (entry) {
        case "Settings": Shell.router.push("/settings"); break
        case "ThemeSettings": Shell.router.push("/settings/theme"); break
        case "Update": Shell.openUpdateDialog(); break
        default: Shell.reconnect()
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: frame.hasBackgroundColor && !Shell.tvMode
        color: frame.backgroundColor
    }

    Loader {
        anchors.fill: parent
        active: Shell.tvMode
        sourceComponent: TvPageFrame {
            title: frame.title
            titleIcon: frame.titleIcon
            tvActions: frame.tvActions
            pageActions: frame.desktopActions
            backgroundColor: frame.backgroundColor
            hasBackgroundColor: frame.hasBackgroundColor
        }
        // The body moves into the TV frame.
        onLoaded: content.parent = item.bodyArea
    }

    Item {
        id: content
        objectName: "pageBody"
        anchors.fill: parent
        anchors.topMargin: frame.toolbarHeight
    }

    Item {
        id: toolbar
        objectName: "pageToolbar"
        visible: frame.title !== "" && !Shell.tvMode
        width: parent.width
        height: frame.toolbarHeight

        Rectangle {
            anchors.fill: parent
            color: Shell.theme.background
            opacity: frame.pageToolbar ? 0.75 : 1
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Shell.theme.outline
            opacity: 0.25
        }

        Row {
            id: leading
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            ToolButton {
                objectName: "backButton"
                visible: Shell.router.depth > 1 || !!frame.backAction
                Accessible.name: qsTr("Back")
                text: "‹"
                palette.buttonText: Shell.theme.onSurface
                font.pixelSize: 22
                flat: true
                background: Item {}
                onClicked: {
                    if (frame.backAction)
                        frame.backAction()
                    else if (Shell.router.canPop())
                        Shell.router.pop()
                }
            }
            Loader {
                objectName: "pageTitleIcon"
                anchors.verticalCenter: parent.verticalCenter
                active: frame.titleIcon !== null
                visible: active
                sourceComponent: frame.titleIcon
            }
            Label {
                id: titleLabel
                objectName: "pageTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(60, toolbar.width - trailing.width - 80))
                readonly property bool accented: frame.titleAccent !== "" && frame.title.endsWith(frame.titleAccent)
                function escaped(text) {
                    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                }
                text: accented
                      ? escaped(frame.title.slice(0, frame.title.length - frame.titleAccent.length))
                        + "<font color=\"" + Shell.theme.primary + "\">" + escaped(frame.titleAccent) + "</font>"
                      : frame.title
                textFormat: accented ? Text.StyledText : Text.PlainText
                Accessible.name: frame.title
                elide: Text.ElideRight
                color: Shell.theme.onSurface
                font.pixelSize: Math.round(17 * Shell.theme.textScale)
                font.bold: true
            }
        }

        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Repeater {
                // The page's own items, written in the page itself.
                model: frame.desktopActions.length
                delegate: ToolButton {
                    required property int index
                    readonly property var pageAction: frame.desktopActions[index]
                    objectName: "pageAction" + index
                    text: pageAction.icon
                    // A word in place of an icon stands as written.
                    font.capitalization: Font.MixedCase
                    // An action without a handler is shown disabled.
                    enabled: !!pageAction.action
                    palette.buttonText: Shell.theme.onSurface
                    Accessible.name: pageAction.label
                    ToolTip.visible: hovered
                    ToolTip.text: pageAction.label
                    onClicked: pageAction.action()
                }
            }
            Repeater {
                model: frame.folded ? null : frame.entries
                delegate: ToolButton {
                    id: entryButton
                    required property string entry
                    objectName: "toolbar" + entry
                    text: frame.iconOf(entry)
                    palette.buttonText: Shell.theme.onSurface
                    font.pixelSize: Math.round(16 * Shell.theme.textScale)
                    // Only the glyph turns: a turned button would stick out of the bar.
                    readonly property bool troubled: entry === "Reconnect" && frame.serverProblem !== ""
                    Accessible.name: frame.labelOf(entry)
                    contentItem: Label {
                        text: entryButton.text
                        font: entryButton.font
                        color: entryButton.troubled ? "#D32F2F" : Shell.theme.onSurface
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        rotation: entryButton.entry === "Reconnect" ? -45 : 0
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: frame.labelOf(entry)
                    onClicked: frame.run(entry)
                }
            }
            ToolButton {
                id: overflow
                objectName: "toolbarOverflow"
                visible: frame.folded
                text: "»"
                palette.buttonText: Shell.theme.onSurface
                font.pixelSize: Math.round(16 * Shell.theme.textScale)
                onClicked: {
                    if (!frame.overflowMenu)
                        frame.overflowMenu = overflowMenuComponent.createObject(frame)
                    frame.overflowMenu.popup(overflow, 0, overflow.height)
                }
            }
        }

        // Made on the first click: every page has a frame, few open this menu.
        Component {
            id: overflowMenuComponent
            AppMenu {
                id: overflowMenu
                Instantiator {
                    model: frame.folded ? frame.entries : null
                    delegate: MenuItem {
                        required property string entry
                        text: frame.labelOf(entry)
                        onTriggered: frame.run(entry)
                    }
                    onObjectAdded: (index, object) => overflowMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => overflowMenu.removeItem(object)
                }
            }
        }
    }
}
