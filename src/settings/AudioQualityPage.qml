import QtQuick
import Tolvane

// The quality asked for when streaming on Wi-Fi and the format the server transcodes into.
SettingsScreenPage {
    objectName: "audioQualitySettingsPage"
    pageName: "audioQuality"
}
