import QtQuick

// The mark of a server kind: its colour and initial in a rounded tile.
Rectangle {
    id: logo

    // Index of the kind (-1: none chosen).
    property int kind: -1
    readonly property var tints: ["#F28C28", "#0A84FF", "#8E4EC6", "#3F9B36", "#1565C0", "#C9880B"]
    readonly property var initials: ["S", "N", "J", "E", "AS", "P"]

    implicitWidth: 30
    implicitHeight: 30
    radius: width / 5
    color: kind >= 0 ? tints[kind] : "transparent"

    Text {
        anchors.centerIn: parent
        visible: logo.kind >= 0
        text: logo.kind >= 0 ? logo.initials[logo.kind] : ""
        color: "white"
        font.bold: true
        font.pixelSize: Math.round(logo.height * (text.length > 1 ? 0.38 : 0.5))
    }
}
