import QtQuick
import Tolvane

// The card of the route dialogs, centred in the window and at most 400 wide:
// a faint white tint in the default theme type, otherwise the raised surface
// with its edge, which the half-black barrier over a black page would hide.
// The tint lies over the page's own surface: nothing blurs what is behind the
// card, so a see-through card would show the page's text under its own.
Rectangle {
    id: card

    property real windowWidth: 400
    default property alias body: column.data
    readonly property bool tinted: Shell.drawsCustomBackground

    objectName: "dialogCard"
    width: Shell.dialogs.cardWidth(windowWidth)
    height: column.implicitHeight + 48
    radius: 16
    color: tinted ? Qt.tint(Shell.theme.surface, "#33FFFFFF") : Shell.theme.raisedSurface
    border.width: 1
    border.color: tinted ? "#40FFFFFF" : Shell.theme.outlineVariant

    // Taps on the card stay on it instead of reaching the barrier.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: column
        x: 24
        y: 24
        width: card.width - 48
        spacing: 16
    }
}
