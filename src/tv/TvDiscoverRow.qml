import QtQuick
import QtQuick.Controls
import Tolvane

// One titled row of the Discover tab: a row focus scope around a sideways list
// of cards. Not shown (so not mounted) while its list is empty.
FocusScope {
    id: row

    property string title: ""
    property var tiles: null
    property real rowHeight: 180
    property TvTabState focusState: null
    // The tab's edge action for this row.
    property var edgeAction: null
    property Component delegate: null
    readonly property int count: list.count

    width: parent ? parent.width : 0
    height: visible ? titleLabel.height + 24 + rowHeight : 0
    visible: count > 0

    TvTabKeyHandler {
        scope: row
        state: row.focusState
        edgeAction: row.edgeAction
    }
    onActiveFocusChanged: if (activeFocus) row.focusState.focusTvItem(row, true)

    Label {
        id: titleLabel
        x: 24
        y: 16
        width: parent.width - 48
        text: row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 22
        font.bold: true
        color: "white"
    }

    ListView {
        id: list
        y: titleLabel.y + titleLabel.height + 8
        width: parent.width
        height: row.rowHeight
        orientation: ListView.Horizontal
        leftMargin: 12 + 8
        rightMargin: 12 + 8
        topMargin: 8
        spacing: 16
        cacheBuffer: 2000
        boundsBehavior: Flickable.StopAtBounds
        // The row's key handler moves the focus; the list only scrolls.
        keyNavigationEnabled: false
        model: row.tiles
        delegate: row.delegate
    }
}
