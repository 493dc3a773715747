import QtQuick
import Tolvane

// What the home page suggests and how the control bar and song lists behave.
SettingsScreenPage {
    objectName: "personalizationSettingsPage"
    pageName: "personalization"
}
