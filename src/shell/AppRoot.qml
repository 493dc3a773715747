import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvane

ApplicationWindow {
    id: root

    // The start-up hands in the theme holder before the window is shown.
    property QtObject themeSelection: null

    title: Shell.title
    width: 1000
    height: 600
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

    MenuBarHost {
        anchors.fill: parent

        FrameLayout {
            anchors.fill: parent
        }
    }

    ToastOverlay {
        anchors.fill: parent
    }

    Component.onCompleted: {
        if (Shell.router.depth === 0)
            Shell.router.go("/")
    }
}
