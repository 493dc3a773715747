import QtQuick
import QtQuick.Controls
import Tolvane

// A titled list of selectable entries on a sheet frame. The entries are a
// menu's entries made by the view model that opens the sheet (label, enabled,
// icon before the label, a tick when checked); a tap on an enabled one calls
// `selected` with its index and, with `answersChoice`, closes the panel with
// that index as its result.
SheetFrame {
    id: sheet

    property ListModelBase entries: null
    readonly property int entryCount: entries ? entries.count : 0
    property real bottomInset: 0
    property bool answersChoice: false
    signal selected(int index)

    showHandle: true
    roundAll: false
    readonly property real listHeight: SheetLayout.actionSheetHeight(entryCount, bottomInset, portrait, screenHeight)
    // A fitted sheet grows by its title row.
    sheetHeight: listHeight > 0 && title !== "" ? listHeight + 53 : listHeight

    ListView {
        id: list
        objectName: "actionList"
        anchors.fill: parent
        model: sheet.entries
        clip: true
        interactive: SheetLayout.actionSheetScrolls(sheet.entryCount, sheet.bottomInset, sheet.screenHeight)
        bottomMargin: sheet.bottomInset
        boundsBehavior: Flickable.StopAtBounds

        delegate: ItemDelegate {
            id: row
            objectName: "actionEntry"
            required property int index
            // `model` for the roles enabled, checked and icon, which a delegate has as its own properties.
            required property var model
            required property string label
            readonly property bool entryEnabled: model.enabled

            width: ListView.view.width
            height: SheetLayout.rowHeight
            enabled: entryEnabled
            Accessible.name: label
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
                    text: row.model.icon
                    color: Shell.theme.onSurface
                    opacity: row.entryEnabled ? 1 : 0.38
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 24 - 12 - trailing.width - 48
                    text: row.label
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
                    text: (row.model.checked ? "\u2713" : "") + (row.entryEnabled ? "" : " \u2298")
                    color: row.entryEnabled ? Shell.theme.primary : Shell.theme.onSurfaceVariant
                    opacity: row.entryEnabled ? 1 : 0.6
                }
            }
        }
    }
}
