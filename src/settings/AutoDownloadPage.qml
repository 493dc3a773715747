import QtQuick
import Tolvane

// The song lists downloaded by themselves after a start on Wi-Fi, and their quality.
SettingsScreenPage {
    objectName: "autoDownloadSettingsPage"
    pageName: "autoDownload"
}
