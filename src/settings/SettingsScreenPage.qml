import QtQuick
import Tolvane

// A settings page drawn wholly by the kit: its model, named by `pageName`,
// gives the title and the sections.
SettingsPageFrame {
    id: screen

    property string routeTitle: ""
    property string pageName: ""
    readonly property SettingsPageModel model: pageName !== "" ? SettingsScreens.page(pageName) : null
    // The row that has the keyboard focus, by key; empty when none has.
    property string focusedRow: ""

    title: model ? model.title : ""

    SettingsList {
        objectName: "settingsList_" + screen.pageName
        page: screen.model
        onRowFocusChanged: (key, focused) => {
            if (focused)
                screen.focusedRow = key
            else if (screen.focusedRow === key)
                screen.focusedRow = ""
        }
    }
}
