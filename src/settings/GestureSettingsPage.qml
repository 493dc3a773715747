import QtQuick
import Tolvane

// The double-tap gestures of the control bar.
SettingsScreenPage {
    objectName: "gestureSettingsPage"
    pageName: "gesture"
}
