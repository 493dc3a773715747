import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Tolvane

// A menu of the program. The style fills menus with the window's background,
// the page's own colour; this one is raised above the page with an edge and
// the style's shadow, in both themes.
Menu {
    id: menu

    background: Rectangle {
        objectName: "menuBackground"
        implicitWidth: 200
        implicitHeight: menu.Material.menuItemHeight
        radius: 4
        color: Shell.theme.raisedSurface
        border.width: 1
        border.color: Shell.theme.outlineVariant

        // The software renderer draws no shader effects, and a layer with one not at all.
        layer.enabled: menu.Material.elevation > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: ElevationEffect {
            elevation: menu.Material.elevation
        }
    }
}
