import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvane

// The program's main navigation: sections, entries and the current server's
// playlists, with the entry of the page on top highlighted.
Rectangle {
    id: sidebar

    color: Shell.theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Shell.theme.outline
        opacity: 0.3
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Left free for the window's title-bar buttons.
        Item {
            Layout.preferredHeight: 51
        }

        // The desktop's Find key reaches the search box from anywhere in the window.
        Shortcut {
            sequences: [StandardKey.Find]
            enabled: !Shell.tvMode
            onActivated: {
                search.forceActiveFocus(Qt.ShortcutFocusReason)
                search.selectAll()
            }
        }

        TextField {
            id: search
            objectName: "sidebarSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            placeholderText: qsTr("Search")
            Accessible.name: placeholderText
            font.pixelSize: Math.round(13 * Shell.theme.textScale)
            color: Shell.theme.onSurface
            placeholderTextColor: Shell.theme.onSurfaceVariant
            // The style's own paddings leave room for an underline this field does not draw.
            leftPadding: 10
            rightPadding: 10
            topPadding: 6
            bottomPadding: 6
            verticalAlignment: TextInput.AlignVCenter
            background: Rectangle {
                implicitHeight: 30
                radius: 6
                color: Shell.theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)
                border.width: search.activeFocus ? 1 : 0
                border.color: Shell.theme.primary
            }
            onActiveFocusChanged: {
                Shell.shortcuts.textInputFocused = activeFocus
                if (activeFocus && search.suggestions.count > 0)
                    suggestionPopup.open()
            }
            onTextEdited: if (search.suggestions.count > 0) suggestionPopup.open()
            // Enter ends the text with a line break, which the box's submit takes off.
            onAccepted: {
                suggestionPopup.close()
                // Another device's transfer address opens the send page instead
                // of a search; the box lets go of it, as it holds that device's key.
                if (text.length > 0 && Accounts.openTransferTarget(text)) {
                    text = ""
                    return
                }
                text = Browse.submitSidebarSearch(text + "\n")
            }
            Keys.onDownPressed: if (suggestionPopup.opened) suggestionList.forceActiveFocus()
            Keys.onEscapePressed: suggestionPopup.close()

            // The history entries that hold the text, five in view at a time.
            readonly property ListModelBase suggestions: Browse.sidebarSuggestions
            Component.onCompleted: Browse.suggestFor(text)
            Connections {
                target: Browse
                function onSearchHistoryChanged() { Browse.suggestFor(search.text) }
            }
            onTextChanged: Browse.suggestFor(text)

            Popup {
                id: suggestionPopup
                objectName: "searchSuggestions"
                y: search.height + 4
                width: search.width
                height: Math.min(search.suggestions.count, 5) * 30 + 8
                padding: 4
                background: Rectangle {
                    radius: 6
                    color: Shell.theme.raisedSurface
                    border.width: 1
                    border.color: Shell.theme.outlineVariant
                }
                contentItem: ListView {
                    id: suggestionList
                    clip: true
                    model: search.suggestions
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: true
                    Keys.onReturnPressed: if (currentItem) choose(currentItem.entry)
                    Keys.onEnterPressed: if (currentItem) choose(currentItem.entry)
                    function choose(entry) {
                        suggestionPopup.close()
                        search.text = entry
                        Browse.chooseSidebarSuggestion(entry)
                    }
                    delegate: ItemDelegate {
                        id: suggestion
                        required property int index
                        required property string entry
                        objectName: "searchSuggestion"
                        width: ListView.view.width
                        height: 30
                        highlighted: ListView.isCurrentItem && suggestionList.activeFocus
                        Accessible.name: suggestion.entry
                        contentItem: Label {
                            text: suggestion.entry
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: Shell.theme.onSurface
                        }
                        onClicked: suggestionList.choose(suggestion.entry)
                    }
                }
            }
        }

        ListView {
            id: entries
            objectName: "sidebarEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8
            clip: true
            model: Shell.sidebar
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: row
                required property int index
                required property string kind
                required property string label
                required property string badge
                required property bool selected
                required property string icon
                required property int sidebarIndex

                objectName: "sidebarRow" + index
                width: ListView.view.width
                height: kind === "header" || kind === "playlists" ? 30 : 32

                Rectangle {
                    objectName: "selection"
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    radius: 6
                    visible: row.selected
                    color: Shell.theme.primary
                    opacity: 0.18
                }

                Text {
                    id: glyph
                    visible: row.kind === "entry" || row.kind === "playlist"
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    text: row.icon
                    color: Shell.theme.primary
                    font.pixelSize: Math.round(14 * Shell.theme.textScale)
                    horizontalAlignment: Text.AlignHCenter
                }

                Label {
                    objectName: "label"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: row.kind === "header" || row.kind === "playlists" ? 3 : 0
                    x: glyph.visible ? 42 : 16
                    // A playlist's name takes one line of at most 135.
                    width: Math.min(row.kind === "playlist" ? 135 : Infinity,
                        parent.width - x - (trailing.visible ? trailing.width + 14 : 12))
                    text: row.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.kind === "header" || row.kind === "playlists"
                        ? Shell.theme.onSurfaceVariant : Shell.theme.onSurface
                    font.pixelSize: Math.round((row.kind === "header" || row.kind === "playlists" ? 11 : 13)
                        * Shell.theme.textScale)
                    font.bold: row.kind === "header" || row.kind === "playlists"
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: row.kind === "entry" || row.kind === "playlist"
                    onClicked: Shell.sidebar.openSidebarEntry(row.sidebarIndex)
                }

                Item {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.badge !== "" ? badgeBox.width : 22
                    height: 22
                    visible: row.badge !== "" || row.index === 1 || row.kind === "playlists"

                    Rectangle {
                        id: badgeBox
                        objectName: "badge"
                        visible: row.badge !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(20, badgeText.implicitWidth + 10)
                        height: 18
                        radius: 9
                        color: Shell.theme.primary
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: row.badge
                            color: Shell.theme.onPrimary
                            font.pixelSize: Math.round(11 * Shell.theme.textScale)
                        }
                    }

                    // The gear of "Music Library" and the playlist menu button.
                    Text {
                        objectName: row.index === 1 ? "libraryGear" : "playlistMenuButton"
                        visible: row.badge === ""
                        anchors.centerIn: parent
                        text: row.index === 1 ? "⚙" : "⋯"
                        color: Shell.theme.onSurfaceVariant
                        opacity: buttonArea.pressed ? 0.4 : 1
                        font.pixelSize: Math.round(14 * Shell.theme.textScale)
                    }
                    MouseArea {
                        id: buttonArea
                        anchors.fill: parent
                        enabled: row.badge === ""
                        hoverEnabled: row.index === 1
                        Accessible.role: Accessible.Button
                        Accessible.name: row.index === 1 ? qsTr("Settings")
                            : qsTr("Playlist menu")
                        ToolTip.visible: row.index === 1 && containsMouse
                        ToolTip.text: qsTr("Settings")
                        onClicked: {
                            if (row.index === 1)
                                Shell.sidebar.openLibrarySettings()
                            else if (Shell.sidebar.requireClient())
                                sidebar.openPlaylistMenu(trailing)
                        }
                    }
                }
            }
        }

        // The background-task strip.
        Loader {
            objectName: "taskStrip"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.preferredHeight: item ? item.implicitHeight : 0
            active: Shell.pageExists("BackgroundTaskStrip")
            source: active ? "qrc:/Tolvane/BackgroundTaskStrip.qml" : ""
        }
    }

    // The playlist menu, made the first time it opens.
    property Menu playlistMenu: null

    function openPlaylistMenu(button) {
        if (!playlistMenu)
            playlistMenu = playlistMenuComponent.createObject(sidebar)
        playlistMenu.popup(button, 0, button.height)
    }

    Component {
        id: playlistMenuComponent

        AppMenu {
            id: menu
            objectName: "playlistMenu"

            Instantiator {
                model: Shell.sidebar.playlistMenu
                delegate: MenuItem {
                    required property string entryId
                    required property string label
                    text: label
                    onTriggered: Shell.sidebar.choosePlaylistMenu(entryId)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}
