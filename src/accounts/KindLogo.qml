import QtQuick
import Tolvane

// The mark of a server kind: its colour and initial in a rounded tile.
Rectangle {
    id: logo

    // Index of the kind (-1: none chosen).
    property int kind: -1
    readonly property var mark: kind >= 0 && kind < Accounts.kindMarks.length ? Accounts.kindMarks[kind] : null

    implicitWidth: 30
    implicitHeight: 30
    radius: width / 5
    color: mark ? mark.tint : "transparent"

    Text {
        anchors.centerIn: parent
        visible: logo.mark !== null
        text: logo.mark ? logo.mark.initials : ""
        color: "white"
        font.bold: true
        font.pixelSize: Math.round(logo.height * (text.length > 1 ? 0.38 : 0.5))
    }
}
