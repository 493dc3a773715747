import QtQuick
import QtQuick.Controls
import Tolvane

// An artist's round portrait; until it loads, a person mark (or the name's
// first letter) on a grey ground. Tells the file it loaded.
CoverImage {
    id: portrait

    property string name: ""
    property bool letterPlaceholder: false
    // The letter to show instead of the name's first character.
    property string letter: ""
    property url loadedFile: ""

    coverType: 1
    cornerRadius: size / 2
    artist: name
    onLoaded: file => portrait.loadedFile = file
    placeholder: Rectangle {
        radius: portrait.size / 2
        color: Shell.theme.dark ? "#FF616161" : "#FFE0E0E0"
        Label {
            anchors.centerIn: parent
            text: portrait.letterPlaceholder ? (portrait.letter !== "" ? portrait.letter
                : portrait.name !== "" ? portrait.name.charAt(0) : "#") : "\u263A"
            font.bold: portrait.letterPlaceholder
            font.pixelSize: portrait.size * 0.4
            color: Shell.theme.dark ? "#FFE0E0E0" : "#FF757575"
        }
    }
}
