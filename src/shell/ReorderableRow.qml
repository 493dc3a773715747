import QtQuick
import QtQuick.Controls
import Tolvane

// A row of a drag-to-reorder list: the handle, where a drag starts, and the
// row's content. Rows carry a divider at the bottom, the first also at the
// top. While dragged the row's slot is left empty and a copy with a lighter
// background follows the pointer; the list moves the row on `moved`.
Item {
    id: row

    property var key
    property bool isFirst: false
    property bool isLast: false
    property color background: Shell.theme.surface
    property real leftInset: 0
    property real rightInset: 0
    default property alias content: holder.data
    readonly property bool dragging: handleDrag.active
    // The pointer's vertical travel since the drag began.
    readonly property real dragOffset: handleDrag.active ? handleDrag.translation.y : 0
    // The travel when the drag ended: the handler's own is gone by then.
    property real lastOffset: 0
    onDragOffsetChanged: if (dragging) lastOffset = dragOffset
    signal dragStarted()
    signal dragFinished(real offset)

    implicitHeight: Math.max(handle.implicitHeight, holder.childrenRect.height)

    Rectangle {
        id: body
        anchors.fill: parent
        color: row.background
        opacity: row.dragging ? 0 : 1

        Label {
            id: handle
            objectName: "reorderHandle"
            x: row.leftInset + 8
            width: 32
            height: row.height
            text: "\u2630"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Shell.theme.onSurfaceVariant
            DragHandler {
                id: handleDrag
                target: null
                xAxis.enabled: false
                // The list under the rows must not take the drag over.
                grabPermissions: PointerHandler.CanTakeOverFromAnything
                onActiveChanged: active ? row.dragStarted() : row.dragFinished(row.lastOffset)
            }
        }
        Item {
            id: holder
            anchors.left: handle.right
            anchors.right: parent.right
            anchors.rightMargin: row.rightInset
            height: row.height
        }
        Rectangle {
            visible: row.isFirst
            anchors.top: parent.top
            width: parent.width
            height: 1
            color: Shell.theme.outline
            opacity: 0.3
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Shell.theme.outline
            opacity: 0.3
        }
    }

    // The copy under the pointer: no dividers, the background lightened.
    Rectangle {
        objectName: "dragCopy"
        visible: row.dragging
        width: row.width
        height: row.height
        y: row.dragOffset
        z: 10
        color: Format.lightness(row.background, 0.8)
        Label {
            x: handle.x
            width: handle.width
            height: parent.height
            text: handle.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: handle.color
        }
        ShaderEffectSource {
            x: holder.x
            width: holder.width
            height: holder.height
            sourceItem: row.dragging ? holder : null
            live: true
        }
    }
}
