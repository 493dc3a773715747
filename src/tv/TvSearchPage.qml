import QtQuick
import Tolvane

// The Search tab of the TV home.
FocusScope {
    id: tab
    objectName: "tvSearchPage"

    // The height of the tab bar lying over the tab.
    property real topPadding: 0
    // A key the tab leaves to the home.
    signal key(int qtKey)
}
