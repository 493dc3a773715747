import QtQuick
import Tolvane

// The mark of a server kind: its colour and initial in a rounded tile.
Rectangle {
    id: logo

    // Index of the kind (-1: none chosen).
    property int kind: -1
    readonly property string initials: Accounts.kindInitials(kind)

    implicitWidth: 30
    implicitHeight: 30
    radius: width / 5
    color: Accounts.kindTint(kind)

    Text {
        anchors.centerIn: parent
        visible: text !== ""
        text: logo.initials
        color: "white"
        font.bold: true
        font.pixelSize: Math.round(logo.height * (text.length > 1 ? 0.38 : 0.5))
    }
}
