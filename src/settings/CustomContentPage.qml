import QtQuick
import QtQuick.Controls
import Tolvane

// The texts shown at the end of lyrics and lists, and the switch to quotes of
// the quote service with its type selector. Nothing is stored until Save.
SettingsPageFrame {
    id: screen
    objectName: "customContentPage"

    property string routeTitle: ""
    readonly property SettingsPageModel model: SettingsScreens.page("customContent")
    readonly property var extras: model ? model.extras : ({})
    readonly property bool selecting: extras.selecting === true
    // The rows of the page's one section.
    readonly property ListModelBase firstRows: model && model.sections.count > 0 ? model.sectionRows(0) : null
    readonly property int firstRowCount: firstRows ? firstRows.count : 0

    title: model ? model.title : ""
    desktopActions: selecting ? [] : [{ label: qsTr("Save"), icon: qsTr("Save"), action: save }]
    backAction: selecting ? function() { screen.model.act("closeSelector") } : null

    function save() {
        model.act("lyricEndingTips", lyricField.text)
        model.act("listEndingTips", listField.text)
        model.act("save")
    }
    // While either field has the keys, the shortcuts keep off them.
    readonly property bool typing: lyricField.typing || listField.typing
    onTypingChanged: Shell.shortcuts.textInputFocused = typing
    Component.onDestruction: if (typing) Shell.shortcuts.textInputFocused = false

    component Box: Rectangle {
        default property alias rows: boxColumn.data
        width: parent ? Math.min(parent.width - 32, 720) : 0
        x: parent ? (parent.width - width) / 2 : 0
        height: boxColumn.height
        radius: Shell.theme.listRowRadius
        color: Shell.theme.raisedSurface
        clip: true
        Column {
            id: boxColumn
            width: parent.width
        }
    }
    component SectionTitle: Label {
        width: parent ? Math.min(parent.width - 32, 720) - 8 : 0
        x: parent ? (parent.width - width) / 2 : 0
        textFormat: Text.PlainText
        color: Shell.theme.onSurfaceVariant
        font.pixelSize: Math.round(13 * Shell.theme.textScale)
    }
    component FieldRow: Item {
        id: fieldRow
        property alias text: input.text
        property alias placeholder: input.placeholderText
        property alias fieldName: input.objectName
        property string label: ""
        // The section's title before the label: both fields read "Please Enter".
        property string section: ""
        readonly property bool typing: input.activeFocus
        signal edited(string text)
        width: parent ? parent.width : 0
        height: 52
        Label {
            id: fieldLabel
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: fieldRow.label
            textFormat: Text.PlainText
            color: Shell.theme.onSurface
            font.pixelSize: Math.round(15 * Shell.theme.textScale)
        }
        TextField {
            id: input
            anchors.left: fieldLabel.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            color: Shell.theme.onSurface
            placeholderTextColor: Shell.theme.onSurfaceVariant
            selectByMouse: true
            Accessible.name: fieldRow.section + " " + fieldRow.label
            onTextEdited: fieldRow.edited(text)
        }
    }
    component VariableLink: Row {
        id: link
        property string name: ""
        property string meaning: ""
        spacing: 0
        Label {
            objectName: "variable_" + link.name
            text: link.name
            textFormat: Text.PlainText
            color: "#1E88E5"
            font.pixelSize: Math.round(12 * Shell.theme.textScale)
            Accessible.role: Accessible.Link
            Accessible.name: link.name
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    screen.model.act("appendVariable", link.name)
                    lyricField.text = screen.extras.lyricEndingTips
                }
            }
        }
        Label {
            text: link.meaning
            textFormat: Text.PlainText
            color: Shell.theme.onSurfaceVariant
            font.pixelSize: Math.round(12 * Shell.theme.textScale)
        }
    }

    // The content page.
    Column {
        visible: !screen.selecting
        width: parent ? parent.width : 0
        spacing: 6

        SectionTitle { text: qsTr("Lyric Ending Tips") }
        Box {
            FieldRow {
                id: lyricField
                objectName: "lyricEndingRow"
                label: qsTr("Please Enter")
                fieldName: "lyricEndingField"
                section: qsTr("Lyric Ending Tips")
                placeholder: "End"
                onEdited: text => screen.model.act("lyricEndingTips", text)
                Component.onCompleted: lyricField.text = screen.extras.lyricEndingTips || ""
            }
        }
        Column {
            width: parent ? Math.min(parent.width - 32, 720) - 16 : 0
            x: parent ? (parent.width - width) / 2 : 0
            spacing: 2
            Label {
                text: qsTr("Support the following variables:")
                textFormat: Text.PlainText
                color: Shell.theme.onSurfaceVariant
                font.pixelSize: Math.round(12 * Shell.theme.textScale)
            }
            VariableLink { name: "{nTitle}"; meaning: qsTr(" - Next Song Title") }
            VariableLink { name: "{nArtist}"; meaning: qsTr(" - Next Song Artist") }
            VariableLink { name: "{nAlbum}"; meaning: qsTr(" - Next Song Album") }
        }
        Item { width: 1; height: 10 }

        SectionTitle { text: qsTr("List Ending Tips") }
        Box {
            FieldRow {
                id: listField
                objectName: "listEndingRow"
                label: qsTr("Please Enter")
                fieldName: "listEndingField"
                section: qsTr("List Ending Tips")
                placeholder: qsTr("End")
                onEdited: text => screen.model.act("listEndingTips", text)
                Component.onCompleted: listField.text = screen.extras.listEndingTips || ""
            }
            Rectangle {
                x: 16
                width: parent.width - 16
                height: 1
                color: Shell.theme.outlineVariant
                opacity: 0.5
            }
            Repeater {
                model: screen.selecting ? null : screen.firstRows
                delegate: SettingsListRow {
                    required property int index
                    required property var model
                    page: screen.model
                    entry: model
                    lastInSection: index === screen.firstRowCount - 1
                }
            }
            Row {
                objectName: "quoteServiceLine"
                visible: !screen.selecting && screen.firstRowCount > 1
                x: 16
                height: visible ? implicitHeight + 10 : 0
                Label {
                    text: screen.extras.quoteServiceText || ""
                    textFormat: Text.PlainText
                    color: Shell.theme.onSurfaceVariant
                    font.pixelSize: Math.round(12 * Shell.theme.textScale)
                }
                Label {
                    objectName: "quoteServiceLink"
                    text: screen.extras.quoteService || ""
                    textFormat: Text.PlainText
                    color: "#1E88E5"
                    font.pixelSize: Math.round(12 * Shell.theme.textScale)
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screen.model.act("openQuoteService")
                    }
                }
            }
        }
    }

    // The type selector over the same list.
    SettingsList {
        objectName: "hitokotoTypeSelector"
        visible: screen.selecting
        page: screen.selecting ? screen.model : null
    }
}
