import QtQuick
import QtQuick.Controls
import Tolvane

// The "Similar Songs" and "Hot Songs" sections of the now-playing views, in
// white on the now-playing background. A tap plays the suggestion; the add
// button, shown while the song is not in the queue, queues it next.
Flickable {
    id: list

    readonly property var suggestions: Shell.frame.similarSongs

    clip: true
    contentWidth: width
    contentHeight: sections.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    component Section: Column {
        id: section

        property string title: ""
        property var rows: null
        property bool similar: false

        width: list.width
        spacing: 4

        Label {
            x: 8
            width: parent.width - 16
            text: section.title
            font.bold: true
            font.pixelSize: 18
            color: "white"
            elide: Text.ElideRight
        }
        BusyIndicator {
            x: 8
            visible: section.rows.count === 0 && list.suggestions.loading
            running: visible
            width: 32
            height: 32
        }
        Label {
            x: 8
            visible: section.rows.count === 0 && !list.suggestions.loading
            text: qsTr("No Data")
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Repeater {
            model: section.rows
            delegate: Item {
                id: row

                required property int index
                required property string songId
                required property string title
                required property string subtitle
                required property string albumId
                required property string coverArtId
                required property string album
                required property string coverArtist
                required property bool queued

                width: section.width
                height: 64
                // The whole row is what a tap plays, so it is the button a
                // screen reader names (a label inside it reports no place).
                Accessible.role: Accessible.Button
                Accessible.name: row.title
                Accessible.onPressAction: list.suggestions.playSuggestion(section.similar, row.index)

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: Qt.rgba(1, 1, 1, rowArea.containsMouse ? 0.1 : 0)
                }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: list.suggestions.playSuggestion(section.similar, row.index)
                }
                CoverImage {
                    id: cover
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 48
                    cornerRadius: 4
                    itemId: row.albumId
                    coverArtId: row.coverArtId
                    album: row.album
                    artist: row.coverArtist
                }
                Column {
                    anchors.left: cover.right
                    anchors.leftMargin: 12
                    anchors.right: add.visible ? add.left : parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        color: "white"
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Label {
                        width: parent.width
                        text: row.subtitle
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                IconButton {
                    id: add
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !row.queued
                    glyph: "+"
                    glyphSize: 22
                    foreground: "white"
                    accessibleName: qsTr("Play Next") + " " + row.title
                    onClicked: list.suggestions.queueSuggestion(section.similar, row.index)
                }
            }
        }
    }

    Column {
        id: sections
        width: list.width
        spacing: 16

        Section {
            visible: list.suggestions.showSimilarSection
            title: qsTr("Similar Songs")
            rows: list.suggestions.similarRows
            similar: true
        }
        Section {
            title: qsTr("Hot Songs")
            rows: list.suggestions.hotRows
        }
    }
}
