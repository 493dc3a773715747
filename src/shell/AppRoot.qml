import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvane

ApplicationWindow {
    id: root

    // The start-up hands in the theme holder before the window is shown.
    property QtObject themeSelection: null
    property bool firstFrameSeen: false
    readonly property size restoredSize: Shell.frame.restoredWindowSize()

    title: Shell.title
    width: restoredSize.width
    height: restoredSize.height
    // Evaluated once: the size never changes, so a window the user moved stays where it went.
    x: Shell.frame.centredWindowPosition(restoredSize).x
    y: Shell.frame.centredWindowPosition(restoredSize).y
    minimumWidth: 1000
    minimumHeight: 600
    visible: true
    color: Shell.theme.background

    Material.theme: Shell.theme.dark ? Material.Dark : Material.Light
    Material.primary: Shell.theme.primary
    Material.accent: Shell.theme.primary
    Material.background: Shell.theme.background
    Material.foreground: Shell.theme.onSurface

    font.pixelSize: Math.round(14 * Shell.theme.textScale)

    onWidthChanged: Shell.frame.windowResized(width, height)
    onHeightChanged: Shell.frame.windowResized(width, height)

    // Closing only hides the window: the program keeps playing until Quit.
    onClosing: close => {
        close.accepted = false
        root.hide()
    }

    onFrameSwapped: {
        if (root.firstFrameSeen)
            return
        root.firstFrameSeen = true
        Shell.firstFrameDrawn()
    }

    menuBar: AppMenuBar {
        objectName: "menuBar"
        hostWindow: root
        // The remote has no use for menus; the TV pages take the whole window.
        visible: !Shell.tvMode
    }

    MenuBarHost {
        anchors.fill: parent

        FrameLayout {
            anchors.fill: parent
            focus: true

            // Sees every key that no focused view consumed; never consumes it.
            Keys.onPressed: event => {
                Shell.shortcuts.handleKey(event.key, event.modifiers, event.isAutoRepeat)
                event.accepted = false
            }
        }
    }

    // Above every layer; made once the first frame, which shows no toast, is drawn.
    Instantiator {
        active: Shell.firstFrameShown
        delegate: ToastOverlay {
            parent: root.contentItem
            z: 1
            anchors.fill: parent
        }
    }

    Component.onCompleted: {
        if (Shell.router.depth === 0)
            Shell.router.go("/")
    }
}
