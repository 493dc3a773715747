import QtQuick
import QtQuick.Controls
import Tolvane

// The grid of the remote's album and artist pages: tiles of about 120 across,
// 16 apart and 16 from the sides, at least one column however narrow; the
// list's status under the last row. Tells when it is scrolled to within 200
// of its end, so the page can ask for the next page. The arrows move between
// the tiles as they lie on the screen; a key at the grid's edge goes on to
// the scope around it.
GridView {
    id: grid

    // Added to the tile's width for its title lines.
    property real extraHeight: 56
    property ListModelBase statusList: null
    readonly property int columns: TvGrid.columns(width)
    readonly property real tileWidth: TvGrid.tileWidth(width)
    signal nearEnd()

    leftMargin: 16
    topMargin: 16
    // Just below the columns' width, so rounding never drops a column.
    cellWidth: (width - 16) / columns - 0.01
    cellHeight: tileWidth + extraHeight
    clip: true
    keyNavigationEnabled: false
    highlightFollowsCurrentItem: true
    boundsBehavior: Flickable.StopAtBounds
    // A row beyond either edge is made, so the remote can move into it.
    cacheBuffer: Math.max(400, 2 * cellHeight)

    TvTabKeyHandler {
        scope: grid
    }

    function checkEnd() {
        if (grid.count > 0 && TvGrid.nearEnd(grid.contentY - grid.originY, grid.height, grid.contentHeight))
            grid.nearEnd()
    }
    onContentYChanged: checkEnd()
    onContentHeightChanged: checkEnd()

    footer: ListStatusFooter {
        width: grid.width - 16
        list: grid.statusList
    }
}
