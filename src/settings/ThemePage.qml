import QtQuick
import Tolvane

// The theme type, primary colour, cover style and battery save mode.
SettingsScreenPage {
    objectName: "themeSettingsPage"
    pageName: "theme"
}
