import QtQuick
import Tolvane

// The settings list of one page: its sections one under the other, drawn from
// the page model. The model keeps its sections by place and their rows by key,
// so a redraw updates them in place and the keyboard focus stays.
Column {
    id: list
    objectName: "settingsListColumn"

    property SettingsPageModel page: null
    // Tells the page when a row takes or leaves the keyboard focus.
    signal rowFocusChanged(string key, bool focused)

    width: parent ? parent.width : 0
    spacing: Shell.tvMode ? 24 : 16

    Repeater {
        model: list.page ? list.page.sections : null
        delegate: SettingsListSection {
            required property var model
            page: list.page
            section: model
            onRowFocusChanged: (key, focused) => list.rowFocusChanged(key, focused)
        }
    }
}
