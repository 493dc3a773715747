import QtQuick
import Tolvane

// One row of focusable tiles on a remote's page. The arrows along the row
// move between its tiles (views inside move by themselves); a key that moves
// nothing has reached the row's edge and goes to `edgeAction` on its release.
// An edge key the row does not take travels on to the row around it, so a
// page handles its own edges first and leaves the outer ones to its tab.
// Auto-repeated keys are ignored.
FocusScope {
    id: row

    // Qt.Horizontal or Qt.Vertical: the arrows this row steps its tiles with;
    // 0 when its tiles move by themselves (a list or a grid).
    property int orientation: Qt.Horizontal
    // (key) => bool: true when the edge key was taken.
    property var edgeAction: null
    // The position of the tile focused after the last key, by its `tvPosition`
    // when it has one, else by its place in the row.
    property int rememberedPosition: -1
    property int edgeKey: -1
    // Where the tiles are: the row itself, or a column inside it.
    property Item tileParent: row

    function tiles() {
        const list = []
        const items = row.tileParent.children
        for (let i = 0; i < items.length; ++i) {
            const child = items[i]
            if (child.visible && child.enabled && child.activeFocusOnTab)
                list.push(child)
        }
        return list
    }
    function focusedTile() {
        const list = tiles()
        for (let i = 0; i < list.length; ++i) {
            if (list[i].activeFocus)
                return i
        }
        return -1
    }
    function positionOf(tile, index) {
        return tile.tvPosition !== undefined && tile.tvPosition >= 0 ? tile.tvPosition : index
    }
    // Enters the row: the tile at `position` (the last one when none has it),
    // or without a position the tile it had before, else the first.
    function enter(position) {
        const list = tiles()
        if (position === undefined || position < 0) {
            if (row.scopedFocusItem && row.scopedFocusItem.visible) {
                row.forceActiveFocus()
                return
            }
            if (list.length > 0)
                list[0].forceActiveFocus()
            else
                row.forceActiveFocus()
            return
        }
        for (let i = 0; i < list.length; ++i) {
            if (positionOf(list[i], i) === position) {
                list[i].forceActiveFocus()
                return
            }
        }
        if (list.length > 0)
            list[list.length - 1].forceActiveFocus()
    }
    readonly property Item scopedFocusItem: {
        const items = row.tileParent.children
        for (let i = 0; i < items.length; ++i) {
            if (items[i].focus)
                return items[i]
        }
        return null
    }
    function step(key) {
        const back = row.orientation === Qt.Horizontal ? Qt.Key_Left : Qt.Key_Up
        const ahead = row.orientation === Qt.Horizontal ? Qt.Key_Right : Qt.Key_Down
        if (key !== back && key !== ahead)
            return false
        const list = tiles()
        const at = focusedTile()
        const next = at + (key === ahead ? 1 : -1)
        if (at < 0 || next < 0 || next >= list.length)
            return false
        list[next].forceActiveFocus()
        return true
    }
    function remember() {
        const list = tiles()
        const at = focusedTile()
        if (at >= 0)
            row.rememberedPosition = positionOf(list[at], at)
    }

    Keys.onPressed: event => {
        if (event.isAutoRepeat) {
            event.accepted = true
            return
        }
        row.edgeKey = -1
        if (row.orientation !== 0 && row.step(event.key)) {
            event.accepted = true
            return
        }
        row.edgeKey = event.key
        event.accepted = false
    }
    Keys.onReleased: event => {
        if (event.isAutoRepeat) {
            event.accepted = true
            return
        }
        row.remember()
        const atEdge = row.edgeKey === event.key
        row.edgeKey = -1
        if (!atEdge) {
            // The focus moved inside: nothing more to do for this key.
            event.accepted = true
            return
        }
        event.accepted = row.edgeAction !== null && row.edgeAction(event.key) === true
    }
}
