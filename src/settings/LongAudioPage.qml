import QtQuick
import Tolvane

// From which duration a song counts as long audio, how it is treated, and the rewind step.
SettingsScreenPage {
    objectName: "longAudioSettingsPage"
    pageName: "longAudio"
}
