import QtQuick
import QtQuick.Controls
import Tolvane

// The sort menu of a library page: its title over the orders, two side by side
// (an order and its reverse); the current order and the ones the server cannot
// serve are disabled.
Popup {
    id: menu

    // A view model's menu entries (label, icon, enabled, value: the order).
    property ListModelBase entries: null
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
                    // `model` for the roles icon and enabled, which a button has as its own properties.
                    required property var model
                    required property string label
                    required property int value
                    objectName: "sortEntry" + index
                    width: 230
                    height: 36
                    enabled: model.enabled
                    Accessible.name: label
                    contentItem: Row {
                        spacing: 8
                        Label {
                            width: 24
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.model.icon
                            color: Shell.theme.primary
                            opacity: entry.enabled ? 1 : 0.38
                        }
                        Label {
                            width: 180
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Shell.theme.onSurface
                            opacity: entry.enabled ? 1 : 0.38
                        }
                    }
                    onClicked: {
                        menu.close()
                        menu.chosen(entry.value)
                    }
                }
            }
        }
    }
}
