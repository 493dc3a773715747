import QtQuick
import QtQuick.Controls

// A text that underlines itself while the pointer is over it; the caller
// handles the taps.
Label {
    id: link

    readonly property bool hovered: hover.hovered

    font.underline: hovered
    textFormat: Text.PlainText

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
