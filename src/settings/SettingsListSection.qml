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
    property var section: ({})
    readonly property var rows: section.rows || []
    readonly property bool boxed: rows.length > 0 && rows[0].kind !== "button" && rows[0].kind !== "header"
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
                model: sectionView.rows.length
                delegate: SettingsListRow {
                    required property int index
                    page: sectionView.page
                    entry: sectionView.rows[index] || ({})
                    lastInSection: index === sectionView.rows.length - 1
                    onActiveFocusChanged: sectionView.rowFocusChanged(entry.key, activeFocus)
                }
            }
        }
    }
}
