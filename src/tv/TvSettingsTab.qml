import QtQuick
import Tolvane

// The Settings tab of the TV home: the settings page in one row whose edges
// belong to the home. Made anew each time the tab is selected.
FocusScope {
    id: tab
    objectName: "tvSettingsTab"

    property real topPadding: 0
    signal key(int qtKey)

    TvTabState { id: focusState }

    FocusScope {
        id: row
        objectName: "tvSettingsRow"
        anchors.fill: parent
        anchors.topMargin: tab.topPadding
        focus: true

        TvTabKeyHandler {
            scope: row
            state: focusState
            edgeAction: qtKey => {
                tab.key(qtKey)
                return true
            }
        }
        onActiveFocusChanged: if (activeFocus) focusState.focusTvItem(row, false)

        SettingsPage {
            anchors.fill: parent
        }
    }
}
