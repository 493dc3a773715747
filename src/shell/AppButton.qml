import QtQuick
import QtQuick.Controls
import Tolvane

// A filled button of the program. The style draws a filled button's
// background through a shadow effect, which the software renderer (used
// without a GPU) cannot draw: the fill would vanish and a highlighted
// button's light text stand on the page. There the fill is drawn flat; with a
// GPU it keeps the style's shadow.
Button {
    id: control

    Binding {
        target: control.background
        property: "layer.enabled"
        value: false
        when: control.GraphicsInfo.api === GraphicsInfo.Software && control.background !== null
    }
}
