import QtQuick
import Tolvane

// The product, its version and update status, the developer taps and the website.
SettingsScreenPage {
    objectName: "aboutSettingsPage"
    pageName: "about"
}
