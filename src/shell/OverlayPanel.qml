import QtQuick
import Tolvane

// Draws the one overlay panel of the window from its model: a barrier that
// closes the panel on a tap, and the panel as a centred dialog or as a sheet
// at the bottom (portrait) or right edge (landscape) that can be dragged away.
Item {
    id: layer

    required property OverlayPanelViewModel model
    property real dragOffsetX: 0
    property real dragOffsetY: 0
    property Item panelItem: null
    readonly property bool portrait: width < height
    readonly property bool dialogForm: model.useDialogForm(model.asDialog, width, height)
    // Runs towards 1 while the panel shows and towards 0 while it goes.
    property real t: model.isShowing ? 1 : 0

    visible: model.isPresent || barrier.opacity > 0
    enabled: model.isPresent

    Behavior on t {
        NumberAnimation {
            duration: 200
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
    }

    function rebuildContent() {
        if (panelItem) {
            panelItem.destroy()
            panelItem = null
        }
        dragOffsetX = 0
        dragOffsetY = 0
        let component = model.contentComponent
        if (!component && model.contentUrl.toString() !== "")
            component = Qt.createComponent(model.contentUrl)
        if (!component)
            return
        if (component.status === Component.Error) {
            console.warn(component.errorString())
            return
        }
        const properties = Object.assign({}, model.contentProperties)
        panelItem = component.createObject(panelHolder, properties)
    }

    Connections {
        target: layer.model
        function onContentSerialChanged() {
            layer.rebuildContent()
        }
    }

    // A panel asked for before this layer was made.
    Component.onCompleted: rebuildContent()

    // Escape closes the panel, as a tap beside it does; a dialog over it
    // closes first.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: layer.model.isShowing && Shell.dialogs.depth === 0
        onActivated: layer.model.close()
    }

    Rectangle {
        id: barrier
        objectName: "overlayBarrier"
        anchors.fill: parent
        color: "black"
        opacity: layer.model.isShowing ? 0.54 : 0

        Behavior on opacity {
            NumberAnimation {
                duration: 200
            }
        }

        // Hover too stays off the page under it: its buttons' tips would
        // open over the panel and take the panel's clicks.
        MouseArea {
            anchors.fill: parent
            enabled: layer.model.isPresent
            hoverEnabled: true
            onClicked: layer.model.close()
        }
    }

    Item {
        id: panelHolder
        objectName: "overlayPanelHolder"
        width: layer.panelItem ? layer.panelItem.width : 0
        height: layer.panelItem ? layer.panelItem.height : 0
        opacity: layer.t
        x: layer.dialogForm ? (layer.width - width) / 2
           : layer.portrait ? (layer.width - width) / 2
           : layer.width - width + (1 - layer.t) * 50 + layer.dragOffsetX
        y: layer.dialogForm ? (layer.height - height) / 2 + (1 - layer.t) * 50
           : layer.portrait ? layer.height - height + (1 - layer.t) * 50 + layer.dragOffsetY
           : (layer.height - height) / 2

        // Keeps taps and hover on the panel away from the barrier and the page.
        MouseArea {
            anchors.fill: parent
            z: -1
            hoverEnabled: true
        }

        DragHandler {
            id: drag
            enabled: !layer.dialogForm && layer.model.isShowing
            target: null
            xAxis.enabled: !layer.portrait
            yAxis.enabled: layer.portrait
            property real last: 0

            onActiveChanged: {
                if (active) {
                    last = 0
                    return
                }
                const offset = layer.portrait ? layer.dragOffsetY : layer.dragOffsetX
                const velocity = layer.portrait ? centroid.velocity.y : centroid.velocity.x
                if (layer.model.dismissesOnRelease(offset, velocity))
                    layer.model.close()
                springBack.restart()
            }
            onTranslationChanged: {
                const along = layer.portrait ? translation.y : translation.x
                const delta = along - last
                last = along
                if (layer.portrait)
                    layer.dragOffsetY = layer.model.draggedOffset(layer.dragOffsetY, delta)
                else
                    layer.dragOffsetX = layer.model.draggedOffset(layer.dragOffsetX, delta)
            }
        }
    }

    Timer {
        id: springBack
        interval: 200
        onTriggered: {
            layer.dragOffsetX = 0
            layer.dragOffsetY = 0
        }
    }
}
