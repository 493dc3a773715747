import QtQuick
import Tolvane

// The entry to every setting: the Transmission, Play and More sections.
SettingsScreenPage {
    objectName: "settingsSettingsPage"
    pageName: "settings"
}
