import QtQuick
import QtQuick.Controls
import Tolvane

// What an empty list shows instead of rows.
Item {
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, 360)
        spacing: 12

        Label {
            objectName: "emptyGlyph"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\uD83D\uDC7D"
            font.pixelSize: 56
            color: "grey"
        }
        Label {
            objectName: "emptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("It seems like aliens have been here...")
            color: "grey"
        }
    }
}
