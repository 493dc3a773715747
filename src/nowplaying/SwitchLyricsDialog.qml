import QtQuick
import QtQuick.Controls
import Tolvane

// Replaces the lyrics of the song that played when it opened: searches the
// lyric sources by title and artist, previews each found lyric running with
// the song, and saves the one in the centre of the pager.
SheetFrame {
    id: dialog

    objectName: "switchLyricsDialog"
    roundAll: true
    sheetWidth: Shell.frame.screenLayout.isWide ? 0 : screenWidth * 0.8
    sheetHeight: screenWidth < screenHeight ? screenHeight * 0.8 : 0

    readonly property color primary: Shell.theme.primary
    readonly property color secondary: Shell.theme.secondary
    readonly property color container: Shell.theme.colors.primaryContainer !== undefined
        ? Shell.theme.colors.primaryContainer : Shell.theme.primary
    // The form beside the list needs room for both: a narrow frame stacks them too.
    readonly property bool stacked: screenHeight > 600 || width < 600

    SwitchLyricsModel {
        id: search
        lyrics: Lyrics
    }

    Component.onDestruction: Shell.shortcuts.textInputFocused = false

    function close() {
        Shell.frame.overlayPanel.close()
    }

    // The title row: the dialog's name and the song's, and Save.
    Item {
        id: titleRow
        x: 20
        width: parent.width - 40
        height: 56
        Row {
            anchors.left: parent.left
            anchors.right: saveButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            Label {
                text: qsTr("Switch Lyrics")
                font.pixelSize: 18
                font.bold: true
                color: Shell.theme.onSurface
            }
            Label {
                anchors.baseline: parent.children[0].baseline
                text: " : " + search.songTitle
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: "grey"
                elide: Text.ElideRight
            }
        }
        DialogButton {
            id: saveButton
            objectName: "switchLyricsSave"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 88
            text: qsTr("Save")
            fill: Shell.theme.primary
            ink: Shell.theme.onPrimary
            onClicked: if (search.save()) dialog.close()
        }
    }

    Item {
        id: body
        anchors.top: titleRow.bottom
        x: 20
        width: parent.width - 40
        height: dialog.height - titleRow.height - 16

        Column {
            id: form
            width: dialog.stacked ? body.width : Math.min(350, body.width / 2)
            spacing: 8
            Row {
                width: parent.width
                spacing: 8
                TextField {
                    id: titleField
                    objectName: "switchLyricsTitle"
                    width: parent.width - 88
                    text: search.title
                    placeholderText: qsTr("Enter song name")
                    selectByMouse: true
                    Accessible.name: qsTr("Title")
                    onTextEdited: search.title = text
                    onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus || artistField.activeFocus
                    onAccepted: search.search()
                }
                DialogButton {
                    objectName: "switchLyricsSearch"
                    width: 80
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Search")
                    fill: Shell.theme.surfaceVariant
                    ink: Shell.theme.onSurface
                    onClicked: search.search()
                }
            }
            Row {
                width: parent.width
                spacing: 8
                TextField {
                    id: artistField
                    objectName: "switchLyricsArtist"
                    width: parent.width - 88
                    text: search.artist
                    placeholderText: qsTr("Enter artist name")
                    selectByMouse: true
                    Accessible.name: qsTr("Artist")
                    onTextEdited: search.artist = text
                    onActiveFocusChanged: Shell.shortcuts.textInputFocused = activeFocus || titleField.activeFocus
                    onAccepted: search.search()
                }
                DialogButton {
                    objectName: "switchLyricsCancel"
                    width: 80
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Cancel")
                    fill: Shell.theme.surfaceVariant
                    ink: Shell.theme.onSurface
                    onClicked: dialog.close()
                }
            }
            // The way out when nothing fits: disable the lyrics, or ask the other source.
            Flow {
                width: parent.width
                Label {
                    width: Math.min(implicitWidth, parent.width)
                    wrapMode: Text.Wrap
                    text: qsTr("No suitable lyrics? You can choose")
                    color: dialog.secondary
                }
                Label {
                    width: Math.min(implicitWidth, parent.width)
                    wrapMode: Text.Wrap
                    objectName: "switchLyricsDisable"
                    text: qsTr("Disable current song's lyrics")
                    color: dialog.primary
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: { search.disable(); dialog.close() }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: { search.disable(); dialog.close() }
                    }
                }
                Label {
                    width: Math.min(implicitWidth, parent.width)
                    wrapMode: Text.Wrap
                    visible: search.hasCustomSource
                    text: qsTr("or")
                    color: dialog.secondary
                }
                Label {
                    width: Math.min(implicitWidth, parent.width)
                    wrapMode: Text.Wrap
                    objectName: "switchLyricsSource"
                    visible: search.hasCustomSource
                    text: search.sourceLinkText
                    color: dialog.primary
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: search.switchSource()
                    }
                }
                Label {
                    width: Math.min(implicitWidth, parent.width)
                    wrapMode: Text.Wrap
                    text: "。"
                    color: dialog.secondary
                }
            }
        }

        Item {
            id: listArea
            objectName: "switchLyricsList"
            x: dialog.stacked ? 0 : form.width + 16
            y: dialog.stacked ? form.height + 12 : 0
            width: dialog.stacked ? body.width : body.width - form.width - 16
            height: dialog.stacked ? body.height - form.height - 12 : body.height
            visible: width >= 50

            BusyIndicator {
                anchors.centerIn: parent
                running: search.loading
                visible: search.loading
            }
            Label {
                objectName: "switchLyricsNone"
                anchors.centerIn: parent
                visible: !search.loading && search.count === 0
                text: qsTr("No lyrics found")
                color: Shell.theme.onSurface
            }
            ListView {
                id: pager
                objectName: "switchLyricsPager"
                anchors.fill: parent
                visible: !search.loading && search.count > 0
                orientation: ListView.Horizontal
                clip: true
                model: search.candidates
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: width * 0.125
                preferredHighlightEnd: width * 0.875
                highlightMoveDuration: 200
                onCurrentIndexChanged: search.selectedIndex = currentIndex

                delegate: Item {
                    id: candidate
                    required property int index
                    required property string title
                    required property string artist
                    required property LyricTextLinesModel lines
                    required property int previewIndex
                    width: pager.width * 0.75
                    height: pager.height

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 8
                        radius: 20
                        color: Qt.rgba(dialog.container.r, dialog.container.g, dialog.container.b, 0.3)
                        Column {
                            id: heading
                            x: 16
                            y: 12
                            width: parent.width - 32
                            Label {
                                width: parent.width
                                text: candidate.title
                                textFormat: Text.PlainText
                                font.pixelSize: 20
                                elide: Text.ElideRight
                                color: Shell.theme.onSurface
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Label {
                                width: parent.width
                                text: candidate.artist
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                elide: Text.ElideRight
                                color: dialog.secondary
                            }
                        }
                        ListView {
                            anchors.top: heading.bottom
                            anchors.topMargin: 16
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 12
                            x: 16
                            width: parent.width - 32
                            clip: true
                            interactive: false
                            model: candidate.lines
                            currentIndex: candidate.previewIndex
                            spacing: 12
                            highlightRangeMode: ListView.ApplyRange
                            preferredHighlightBegin: height / 2 - 16
                            preferredHighlightEnd: height / 2 + 16
                            highlightMoveDuration: 300
                            delegate: Column {
                                id: previewLine
                                required property int index
                                required property string text
                                required property string translation
                                readonly property bool isCurrent: index === candidate.previewIndex
                                width: ListView.view.width
                                Text {
                                    width: parent.width
                                    text: previewLine.text
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignHCenter
                                    color: isCurrent ? dialog.primary
                                        : Qt.rgba(dialog.secondary.r, dialog.secondary.g, dialog.secondary.b, 0.6)
                                    font.pixelSize: isCurrent ? Lyrics.baseSize + 2 : Lyrics.baseSize
                                }
                                Text {
                                    visible: previewLine.translation.length > 0
                                    width: parent.width
                                    text: previewLine.translation
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignHCenter
                                    color: isCurrent ? Qt.rgba(dialog.primary.r, dialog.primary.g, dialog.primary.b, 0.8)
                                        : Qt.rgba(dialog.secondary.r, dialog.secondary.g, dialog.secondary.b, 0.7)
                                    font.pixelSize: Lyrics.baseSize - 2
                                }
                            }
                        }
                    }
                }
            }
            // The frame over the centre page; presses pass through it.
            Rectangle {
                visible: pager.visible
                enabled: false
                anchors.centerIn: parent
                width: parent.width * 0.75 - 32
                height: parent.height - 16
                radius: 20
                color: "transparent"
                border.width: 2
                border.color: dialog.primary
            }
        }
    }
}
