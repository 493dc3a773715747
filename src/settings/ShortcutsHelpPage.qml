import QtQuick
import Tolvane

// The keyboard shortcuts, read-only.
SettingsScreenPage {
    objectName: "shortcutsSettingsPage"
    pageName: "shortcuts"
}
