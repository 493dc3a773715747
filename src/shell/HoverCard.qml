import QtQuick
import QtQuick.Controls
import Tolvane

// A button for screens driven by arrow keys and a select key: an icon, a
// label or both, white content on `idleColor`, turned white with dark
// content while it has focus.
AbstractButton {
    id: card

    property string glyph: ""
    property string label: ""
    property real iconSize: 24
    property bool compact: false
    property bool expand: false
    property bool selected: false
    property color idleColor: "transparent"
    readonly property bool iconOnly: glyph !== "" && label === ""
    readonly property color ink: activeFocus ? "black" : "white"
    signal longPressed()
    // The focus changed while the card is shown (the page's focus memory).
    signal focusedChanged(bool focused)

    focusPolicy: Qt.StrongFocus
    text: label
    padding: iconOnly ? (compact ? 4 : 8) : 10
    leftPadding: iconOnly ? padding : 14
    rightPadding: iconOnly ? padding : 14
    onActiveFocusChanged: focusedChanged(activeFocus)
    onPressAndHold: longPressed()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onSelectPressed: clicked()

    background: Rectangle {
        objectName: "hoverCardBackground"
        radius: card.iconOnly ? width / 2 : 8
        color: card.activeFocus ? "white"
            : card.selected ? "#4DFFFFFF"
            : card.down || card.hovered ? "#33FFFFFF"
            : card.idleColor
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            objectName: "hoverCardRow"
            anchors.verticalCenter: parent.verticalCenter
            x: card.expand ? 0 : (parent.width - width) / 2
            width: card.expand ? parent.width : implicitWidth
            spacing: card.glyph !== "" && card.label !== "" ? 4 : 0
            Label {
                objectName: "hoverCardGlyph"
                visible: card.glyph !== ""
                text: card.glyph
                font.pixelSize: card.iconOnly ? card.iconSize : 18
                color: card.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                objectName: "hoverCardLabel"
                visible: card.label !== ""
                text: card.label
                textFormat: Text.PlainText
                font.pixelSize: 15
                elide: Text.ElideRight
                color: card.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
