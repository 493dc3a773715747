import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: root

    // The start-up hands in the theme holder before the window is shown.
    property QtObject themeSelection: null

    title: "Tolvane"
    width: 1000
    height: 600
    visible: true

    Material.theme: {
        const mode = themeSelection ? themeSelection.themeMode : "system"
        return mode === "dark" ? Material.Dark : mode === "light" ? Material.Light : Material.System
    }
    Material.primary: themeSelection ? themeSelection.primaryColor : "#013c6b"
    Material.accent: Material.primary
}
