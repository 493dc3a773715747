import QtQuick
import QtQuick.Window
import Tolvane

// The desktop lyrics: a transparent window over the whole screen that lets
// the pointer through; one or two bold lines near its top. Nothing is drawn
// while the settings it last received have the desktop lyrics off.
Window {
    id: overlay

    required property DesktopLyricOverlayViewModel model

    color: "transparent"
    // Outside the window manager's care: a reparenting window manager's frame
    // around it would take the clicks that the window lets through.
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput | Qt.Tool
        | Qt.WindowDoesNotAcceptFocus | Qt.X11BypassWindowManagerHint

    Binding {
        target: overlay.model
        property: "windowHeight"
        value: overlay.height
    }

    Column {
        id: column
        objectName: "overlayLines"
        visible: overlay.model.shown
        x: 48
        width: overlay.width - 96
        // A property, not a call: a call would be read once and miss every
        // later change of the height setting.
        y: overlay.model.top

        MarqueeText {
            objectName: "overlayFirstLine"
            width: column.width
            height: overlay.model.textSize + 14
            text: overlay.model.firstLine
            color: overlay.model.textColor
            font.pixelSize: overlay.model.textSize
            font.weight: Font.Bold
            speed: 40
            centerWhenFits: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MarqueeText {
            objectName: "overlaySecondLine"
            visible: overlay.model.secondLineShown
            width: column.width
            height: overlay.model.textSize + 14
            text: overlay.model.secondLine
            color: overlay.model.textColor
            font.pixelSize: overlay.model.textSize
            font.weight: Font.Bold
            speed: 40
            centerWhenFits: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
