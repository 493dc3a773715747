import QtQuick
import Tolvane

// One row of focusable tiles on a remote's page, with the tab key handler of
// TV mode: the arrows move between its tiles (never out of it); a key that
// moves nothing has reached the row's edge and goes to `edgeAction` on its
// release. An edge key the row does not take travels on to the row around
// it, so a page handles its own edges first and leaves the outer ones to its
// tab. Rows of one page share its focus memory (`tabState`).
FocusScope {
    id: row

    // (key) => bool: true when the edge key was taken.
    property var edgeAction: null
    property TvTabState tabState: ownState
    readonly property alias handler: handler

    TvTabState {
        id: ownState
    }
    TvTabKeyHandler {
        id: handler
        scope: row
        state: row.tabState
        edgeAction: key => row.edgeAction !== null && row.edgeAction(key) === true
    }

    // Enters the row at the tile of that position (the last one when none
    // has it); without one, at the tile the row had before, else its first.
    function enter(position, scroll) {
        row.tabState.rememberedPosition = position === undefined ? -1 : position
        row.tabState.focusTvItem(row, scroll === true)
        if (!row.activeFocus)
            row.forceActiveFocus()
    }
}
