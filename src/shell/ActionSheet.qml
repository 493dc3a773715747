import QtQuick
import QtQuick.Controls
import Tolvane

// A titled list of selectable entries on a sheet frame. Each entry is
// {label, enabled, trailingIcon, leadingIcon, value}, written by the caller
// that opens the sheet; a tap on an enabled one calls `selected` with its index
// and, with `answersChoice`, closes the panel with that index as its result.
SheetFrame {
    id: sheet

    property var entries: []
    property real bottomInset: 0
    property bool answersChoice: false
    signal selected(int index)

    showHandle: true
    roundAll: false
    readonly property real listHeight: SheetLayout.actionSheetHeight(entries.length, bottomInset, portrait, screenHeight)
    // A fitted sheet grows by its title row.
    sheetHeight: listHeight > 0 && title !== "" ? listHeight + 53 : listHeight

    ListView {
        id: list
        objectName: "actionList"
        anchors.fill: parent
        model: sheet.entries.length
        clip: true
        interactive: SheetLayout.actionSheetScrolls(sheet.entries.length, sheet.bottomInset, sheet.screenHeight)
        bottomMargin: sheet.bottomInset
        boundsBehavior: Flickable.StopAtBounds

        delegate: ItemDelegate {
            id: row
            objectName: "actionEntry"
            required property int index
            readonly property var entry: sheet.entries[index]
            readonly property bool entryEnabled: entry.enabled === undefined || entry.enabled

            width: ListView.view.width
            height: SheetLayout.rowHeight
            enabled: entryEnabled
            Accessible.name: entry.label
            onClicked: {
                sheet.selected(index)
                if (sheet.answersChoice)
                    Shell.frame.overlayPanel.hide(index)
            }

            background: Rectangle {
                color: row.down ? Qt.rgba(Shell.theme.onSurface.r, Shell.theme.onSurface.g, Shell.theme.onSurface.b, 0.12)
                                : "transparent"
            }

            contentItem: Row {
                spacing: 12
                leftPadding: 8

                Label {
                    width: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.entry.leadingIcon || ""
                    color: Shell.theme.onSurface
                    opacity: row.entryEnabled ? 1 : 0.38
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 24 - 12 - trailing.width - 48
                    text: row.entry.label
                    textFormat: Text.PlainText
                    color: Shell.theme.onSurface
                    opacity: row.entryEnabled ? 1 : 0.38
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    id: trailing
                    objectName: row.entryEnabled ? "" : "disabledMarker"
                    anchors.verticalCenter: parent.verticalCenter
                    text: (row.entry.trailingIcon || "") + (row.entryEnabled ? "" : " \u2298")
                    color: row.entryEnabled ? Shell.theme.primary : Shell.theme.onSurfaceVariant
                    opacity: row.entryEnabled ? 1 : 0.6
                }
            }
        }
    }
}
