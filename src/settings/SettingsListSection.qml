import QtQuick
import QtQuick.Controls
import Tolvane

// One section of the settings-list kit: an optional title (with a text button
// at its end where the section has one) over its rows, grouped in a rounded
// box; button and header rows stand without the box.
Column {
    id: sectionView
    objectName: "settingsSection_" + (section.key || "")

    property SettingsPageModel page: null
    // The section's roles: key, title, headerAction, headerActionKey,
    // firstKind (of its first row) and sectionRows.
    property var section: ({})
    readonly property ListModelBase rows: section.sectionRows || null
    readonly property int rowCount: rows ? rows.count : 0
    readonly property bool boxed: rowCount > 0 && section.firstKind !== "button" && section.firstKind !== "header"
    signal rowFocusChanged(string key, bool focused)

    width: parent ? Math.min(parent.width - 32, 720) : 0
    x: parent ? (parent.width - width) / 2 : 0
    spacing: 6

    Item {
        visible: (sectionView.section.title || "") !== "" || (sectionView.section.headerAction || "") !== ""
        width: parent.width
        height: Math.max(headerLabel.implicitHeight, headerAction.visible ? headerAction.implicitHeight : 0, 24)

        Label {
            id: headerLabel
            objectName: "sectionHeader"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: headerAction.left
            anchors.verticalCenter: parent.verticalCenter
            text: sectionView.section.title || ""
            textFormat: Text.PlainText
            color: Shell.theme.onSurfaceVariant
            font.pixelSize: Math.round(13 * Shell.theme.textScale)
            elide: Text.ElideRight
        }
        ToolButton {
            id: headerAction
            objectName: "sectionAction_" + (sectionView.section.headerActionKey || "")
            visible: (sectionView.section.headerAction || "") !== ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: sectionView.section.headerAction || ""
            palette.buttonText: "#1E88E5"
            Accessible.name: text
            onClicked: sectionView.page.act(sectionView.section.headerActionKey)
        }
    }
    Rectangle {
        width: parent.width
        height: rowColumn.height
        radius: Shell.theme.listRowRadius
        color: sectionView.boxed ? Shell.theme.raisedSurface : "transparent"
        clip: sectionView.boxed

        Column {
            id: rowColumn
            width: parent.width
            spacing: sectionView.boxed ? 0 : 10

            Repeater {
                model: sectionView.rows
                delegate: SettingsListRow {
                    required property int index
                    required property var model
                    page: sectionView.page
                    entry: model
                    lastInSection: index === sectionView.rowCount - 1
                    onActiveFocusChanged: sectionView.rowFocusChanged(entry.key, activeFocus)
                }
            }
        }
    }
}
