import QtQuick
import Tolvane

// Replay gain, album or track gain, and the preamplifier.
SettingsScreenPage {
    objectName: "replayGainSettingsPage"
    pageName: "replayGain"
}
