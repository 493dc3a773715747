import QtQuick
import QtQuick.Controls
import Tolvane

// A switch of the program. The style lifts its handle with a shadow drawn
// through a shader effect, and the software renderer (used without a GPU)
// draws no shader effects, and a layer with one not at all: the handle would
// vanish. There it is drawn flat, with an edge so a light handle still shows
// on a light page; with a GPU it is the style's own.
Switch {
    id: control

    readonly property bool flatHandle: control.GraphicsInfo.api === GraphicsInfo.Software
    readonly property Item styleHandle: control.indicator ? control.indicator.handle || null : null

    Binding {
        target: control.styleHandle
        property: "layer.enabled"
        value: false
        when: control.flatHandle && control.styleHandle !== null
    }
    Binding {
        target: control.styleHandle
        property: "border.width"
        value: 1
        when: control.flatHandle && control.styleHandle !== null
    }
    Binding {
        target: control.styleHandle
        property: "border.color"
        value: Shell.theme.outline
        when: control.flatHandle && control.styleHandle !== null
    }
}
