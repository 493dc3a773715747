import QtQuick
import QtQuick.Controls
import Tolvane

// One line of a song tile that opens a page: white behind black text while it
// has the focus. The tile decides what the arrow keys do.
Rectangle {
    id: link

    property string text: ""
    property bool bold: false
    property real pixelSize: 16
    property color textColor: bold ? "white" : "#FFE0E0E0"
    signal clicked()

    implicitHeight: label.implicitHeight + 8
    radius: 4
    color: activeFocus ? "white" : "transparent"
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: link.text
    Accessible.focusable: true
    Accessible.focused: link.activeFocus
    Accessible.onPressAction: link.clicked()
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()
    Keys.onSelectPressed: link.clicked()

    Label {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        x: 4
        width: parent.width - 8
        text: link.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.bold: link.bold
        font.pixelSize: link.pixelSize
        color: link.activeFocus ? "black" : link.textColor
        Accessible.ignored: true
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
