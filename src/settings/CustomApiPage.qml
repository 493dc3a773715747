import QtQuick
import QtQuick.Controls
import Tolvane

// The user's own interfaces: which source comes first, the authorization sent
// to them, the lyric, confirm, cover and song-detail addresses and the
// translation service. A typed text is stored when it is submitted (Return).
SettingsPageFrame {
    id: page
    objectName: "customApiPage"

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property CustomApiModel model: CustomApiModel { screens: SettingsScreens }
    readonly property color linkColor: "#1E88E5"

    title: qsTr("Custom API")

    // A row that takes the focus as a whole; Enter (or a click) moves it into the field.
    component TextRow: ItemDelegate {
        id: textRow
        property string field: ""
        property string label: ""
        property string hint: ""
        property string description: ""
        property bool secret: false
        // The description may carry a link; its text is the page's own.
        property bool richDescription: false
        readonly property alias typed: input.text
        readonly property bool clearText: page.model.sendsInClear(field, input.text)
        signal linkActivated()

        objectName: "textRow_" + field
        width: parent ? parent.width : 0
        implicitHeight: textColumn.implicitHeight + 16
        leftPadding: 16
        rightPadding: 12
        focusPolicy: Qt.StrongFocus
        Accessible.name: label
        onClicked: input.forceActiveFocus()
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                event.accepted = true
                input.forceActiveFocus()
            }
        }

        contentItem: Column {
            id: textColumn
            spacing: 4
            Item {
                width: parent.width
                height: Math.max(rowLabel.implicitHeight, input.implicitHeight)
                Label {
                    id: rowLabel
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width * 0.35)
                    text: textRow.label
                    color: Shell.theme.onSurface
                    elide: Text.ElideRight
                    font.pixelSize: Math.round(15 * Shell.theme.textScale)
                }
                TextField {
                    id: input
                    objectName: "field_" + textRow.field
                    anchors.left: rowLabel.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: TextInput.AlignRight
                    verticalAlignment: TextInput.AlignVCenter
                    topPadding: 4
                    bottomPadding: 4
                    placeholderText: textRow.hint
                    echoMode: textRow.secret ? TextInput.Password : TextInput.Normal
                    passwordCharacter: "•"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                      | (textRow.secret ? Qt.ImhSensitiveData : 0)
                    color: Shell.theme.onSurface
                    placeholderTextColor: Qt.rgba(Shell.theme.onSurfaceVariant.r, Shell.theme.onSurfaceVariant.g,
                                                  Shell.theme.onSurfaceVariant.b, 0.6)
                    background: Item {}
                    Accessible.name: textRow.label
                    Component.onCompleted: text = page.model.fieldText(textRow.field)
                    onAccepted: page.model.submit(textRow.field, text)
                    onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus
                    Component.onDestruction: if (activeFocus) Shell.shortcuts.textInputFocused = false
                }
            }
            Label {
                objectName: "clearTextWarning"
                visible: textRow.clearText
                width: parent.width
                text: page.model.clearTextWarning()
                color: "#F57C00"
                font.pixelSize: Math.round(12 * Shell.theme.textScale)
                wrapMode: Text.Wrap
            }
            Label {
                visible: textRow.description !== ""
                width: parent.width
                text: textRow.description
                textFormat: textRow.richDescription ? Text.StyledText : Text.PlainText
                linkColor: page.linkColor
                color: Shell.theme.onSurfaceVariant
                font.pixelSize: Math.round(12 * Shell.theme.textScale)
                wrapMode: Text.Wrap
                onLinkActivated: textRow.linkActivated()
            }
        }
    }

    component SwitchRow: ItemDelegate {
        id: switchRow
        property string title: ""
        property string description: ""
        property bool on: false
        signal toggled(bool on)
        width: parent ? parent.width : 0
        implicitHeight: Math.max(48, switchColumn.implicitHeight + 16)
        leftPadding: 16
        rightPadding: 12
        Accessible.name: title
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: on
        onClicked: toggled(!on)
        onActiveFocusChanged: if (activeFocus) page.ensureShown(switchRow)
        contentItem: Item {
            implicitHeight: switchColumn.implicitHeight
            Column {
                id: switchColumn
                anchors.left: parent.left
                anchors.right: rowSwitch.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Label {
                    width: parent.width
                    text: switchRow.title
                    color: Shell.theme.onSurface
                    font.pixelSize: Math.round(15 * Shell.theme.textScale)
                    wrapMode: Text.Wrap
                }
                Label {
                    visible: switchRow.description !== ""
                    width: parent.width
                    text: switchRow.description
                    color: Shell.theme.onSurfaceVariant
                    font.pixelSize: Math.round(12 * Shell.theme.textScale)
                    wrapMode: Text.Wrap
                }
            }
            AppSwitch {
                id: rowSwitch
                objectName: "rowSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: switchRow.on
                focusPolicy: Qt.NoFocus
                Accessible.name: switchRow.title
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(() => switchRow.on)
                    switchRow.toggled(wanted)
                }
            }
        }
    }

    component MenuRow: ItemDelegate {
        id: menuRow
        property string title: ""
        // A menu of names by their index.
        property MenuEntriesModel names: null
        property int current: 0
        signal chosen(int index)
        width: parent ? parent.width : 0
        implicitHeight: 48
        leftPadding: 16
        rightPadding: 12
        Accessible.name: title
        onClicked: rowMenu.popup(menuRow, menuRow.width - rowMenu.width - 8, menuRow.height)
        contentItem: Item {
            Label {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: menuRow.title
                color: Shell.theme.onSurface
                font.pixelSize: Math.round(15 * Shell.theme.textScale)
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Label {
                    objectName: "menuValue"
                    anchors.verticalCenter: parent.verticalCenter
                    text: menuRow.names ? menuRow.names.labelAt(menuRow.current) : ""
                    color: Shell.theme.onSurfaceVariant
                    font.pixelSize: Math.round(15 * Shell.theme.textScale)
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "▾"
                    color: Shell.theme.onSurface
                    opacity: 0.6
                    font.pixelSize: 18
                }
            }
        }
        AppMenu {
            id: rowMenu
            Repeater {
                model: menuRow.names
                delegate: MenuItem {
                    required property int index
                    required property string label
                    text: label
                    checkable: true
                    checked: index === menuRow.current
                    enabled: index !== menuRow.current
                    onTriggered: menuRow.chosen(index)
                }
            }
        }
    }

    function ensureShown(item) {
        // The frame's list scrolls so a row that took the focus from the keyboard is seen.
        let flick = item.parent
        while (flick && !(flick instanceof Flickable))
            flick = flick.parent
        if (!flick)
            return
        const at = item.mapToItem(flick.contentItem, 0, 0).y
        if (at < flick.contentY)
            flick.contentY = at
        else if (at + item.height > flick.contentY + flick.height)
            flick.contentY = at + item.height - flick.height
    }

    Label {
        objectName: "secretsInMemoryOnly"
        visible: page.model.secretsInMemoryOnly
        width: parent ? Math.min(parent.width - 48, 704) : 0
        x: parent ? (parent.width - width) / 2 : 0
        text: qsTr("No credential store is available: the authentication info and the App Key are kept only until the program closes.")
        color: "#F57C00"
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    ServerSettingsSection {
        SwitchRow {
            objectName: "preferServerApiRow"
            title: qsTr("Prefer Server API")
            description: qsTr("Only use custom API when server API has no data. If turned off, the priority will be reversed.")
            on: page.model.preferServerApi
            onToggled: on => page.model.setPreferServerApi(on)
            Component.onCompleted: Qt.callLater(() => forceActiveFocus())
        }
        TextRow {
            field: "authentication"
            label: qsTr("Authentication Info")
            hint: qsTr("Optional")
            secret: true
            richDescription: true
            description: qsTr("Authentication info will be sent as the <b> Authorization </b>header. For more info, please refer to <a href=\"docs\">the custom API documentation.</a>")
            onLinkActivated: page.model.openDocs()
        }
    }

    ServerSettingsSection {
        header: qsTr("Lyric API")
        TextRow {
            field: "lyricUrl"
            label: qsTr("Address")
            hint: "https://api.example.com/lyrics"
        }
        ItemDelegate {
            objectName: "lastRequestRow"
            visible: page.model.hasLastRequest
            width: parent.width
            height: visible ? 48 : 0
            leftPadding: 16
            rightPadding: 12
            Accessible.name: qsTr("Last Request Info")
            onClicked: page.model.openLastRequest()
            contentItem: Item {
                Label {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Last Request Info")
                    color: Shell.theme.onSurface
                    font.pixelSize: Math.round(15 * Shell.theme.textScale)
                }
                Label {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "›"
                    color: Shell.theme.onSurface
                    opacity: 0.6
                    font.pixelSize: 20
                }
            }
        }
    }

    ServerSettingsSection {
        header: qsTr("Lyric Confirm API")
        TextRow {
            field: "lyricConfirmUrl"
            label: qsTr("Address")
            hint: "https://api.example.com/lyrics"
            description: qsTr("The API will be called when the user confirms the lyrics.")
        }
    }

    ServerSettingsSection {
        header: qsTr("Cover API")
        TextRow {
            field: "coverUrl"
            label: qsTr("Address")
            hint: "https://api.example.com/cover"
        }
        SwitchRow {
            objectName: "requestAlbumCoverRow"
            title: qsTr("Load Album Cover")
            on: page.model.requestAlbumCover
            onToggled: on => page.model.setRequestAlbumCover(on)
        }
        SwitchRow {
            objectName: "requestArtistImageRow"
            title: qsTr("Load Artist Avatar")
            on: page.model.requestArtistImage
            onToggled: on => page.model.setRequestArtistImage(on)
        }
    }

    ServerSettingsSection {
        header: qsTr("Song Detail API")
        TextRow {
            field: "songDetailUrl"
            label: qsTr("Address")
            hint: "https://music.example.com/"
        }
        TextRow {
            id: pathRow
            field: "songDetailPathRegex"
            label: qsTr("Path Replacement")
            hint: "pattern,replacement"
            description: page.model.pathRuleDescription(pathRow.typed)
        }
    }

    ServerSettingsSection {
        header: qsTr("Translation API")
        MenuRow {
            objectName: "targetLanguageRow"
            title: qsTr("Target Language")
            names: page.model.targetLanguageNames
            current: page.model.targetLanguage
            onChosen: index => page.model.setTargetLanguage(index)
        }
        MenuRow {
            objectName: "translationTypeRow"
            title: qsTr("Type")
            names: page.model.translationTypeNames
            current: page.model.translationType
            onChosen: index => page.model.setTranslationType(index)
        }
        TextRow {
            visible: page.model.translationType === 2
            height: visible ? implicitHeight : 0
            field: "translationAppId"
            label: "App ID"
            hint: qsTr("Please Enter")
        }
        TextRow {
            visible: page.model.translationType === 2
            height: visible ? implicitHeight : 0
            field: "translationAppKey"
            label: qsTr("App Key")
            hint: qsTr("Please Enter")
            secret: true
            richDescription: true
            description: qsTr("Baidu Translation requires users to apply for an APP ID on <a href=\"site\">%1</a>.").arg(page.model.baiduHost)
            onLinkActivated: page.model.openBaiduSite()
        }
    }
}
