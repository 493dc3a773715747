import QtQuick
import Tolvane

// The log level of the next start, the latest log and the audio output device.
SettingsScreenPage {
    objectName: "developerSettingsPage"
    pageName: "developer"
}
