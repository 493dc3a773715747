import QtQuick
import QtQuick.Controls
import Tolvane

// The sort menu of a library page: its title over the orders, two side by side
// (an order and its reverse); the current order and the ones the server cannot
// serve are disabled.
Popup {
    id: menu

    property var entries: []
    signal chosen(int sort)

    padding: 8
    background: Rectangle {
        objectName: "menuBackground"
        radius: 4
        color: Shell.theme.raisedSurface
        border.width: 1
        border.color: Shell.theme.outlineVariant
    }

    contentItem: Column {
        spacing: 4
        Label {
            text: qsTr("Please Select Sorting Method")
            textFormat: Text.PlainText
            color: Shell.theme.onSurfaceVariant
            font.pixelSize: 12
            leftPadding: 8
            bottomPadding: 4
        }
        Grid {
            columns: 2
            columnSpacing: 4
            rowSpacing: 2
            Repeater {
                model: menu.entries
                delegate: ItemDelegate {
                    id: entry
                    required property int index
                    required property var modelData
                    readonly property var item: modelData
                    objectName: "sortEntry" + index
                    width: 230
                    height: 36
                    enabled: item.enabled
                    Accessible.name: item.label
                    contentItem: Row {
                        spacing: 8
                        Label {
                            width: 24
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.item.icon
                            color: Shell.theme.primary
                            opacity: entry.enabled ? 1 : 0.38
                        }
                        Label {
                            width: 180
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.item.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Shell.theme.onSurface
                            opacity: entry.enabled ? 1 : 0.38
                        }
                    }
                    onClicked: {
                        menu.close()
                        menu.chosen(entry.item.sort)
                    }
                }
            }
        }
    }
}
