import QtQuick
import Tolvane

// The device transfer, the documentation pages and the keyboard shortcuts.
SettingsScreenPage {
    objectName: "helpSettingsPage"
    pageName: "help"
}
