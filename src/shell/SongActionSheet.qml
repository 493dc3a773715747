import QtQuick
import QtQuick.Controls
import Tolvane

// Everything that can be done with one song: the header with its cover, title,
// rating (or artists and album) and heart, the action entries and the links
// to its artist, album and information page.
SheetFrame {
    id: sheet

    // A LibrarySong.
    property var song
    property bool showRemove: false
    property real bottomInset: 0
    // What the entries call; the shell's own unless a caller hands in others.
    property SongActions actions: Shell.songActions
    readonly property SongActionSheetModel model: sheetModel

    showHandle: true

    SongActionSheetModel {
        id: sheetModel
        actions: sheet.actions
        song: sheet.song
        showRemove: sheet.showRemove
    }

    Column {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        Item {
            width: 1
            height: 4
        }

        Item {
            id: header
            objectName: "songSheetHeader"
            width: parent.width
            height: Math.max(76, headerText.implicitHeight + 16)

            Rectangle {
                id: cover
                objectName: "songSheetCover"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 60
                radius: 8
                clip: true
                color: Qt.rgba(Shell.theme.primary.r, Shell.theme.primary.g, Shell.theme.primary.b, 0.16)

                Label {
                    anchors.centerIn: parent
                    text: "♪"
                    color: Shell.theme.primary
                    font.pixelSize: 26
                }
            }

            Column {
                id: headerText
                anchors.left: cover.right
                anchors.leftMargin: 12
                anchors.right: heart.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Label {
                    objectName: "songSheetTitle"
                    width: parent.width
                    text: sheetModel.title
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: Math.round(16 * Shell.theme.textScale)
                    color: Shell.theme.onSurface
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                StarRatingBar {
                    objectName: "songSheetRating"
                    visible: sheetModel.showRating
                    value: sheetModel.stars
                    allowHalf: sheetModel.halfStars
                    locked: sheetModel.saving
                    onRated: stars => sheetModel.rate(stars)
                }
                Label {
                    objectName: "songSheetSubtitle"
                    visible: !sheetModel.showRating
                    width: parent.width
                    text: sheetModel.subtitle
                    textFormat: Text.PlainText
                    opacity: 0.6
                    color: Shell.theme.onSurface
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: Math.round(13 * Shell.theme.textScale)
                }
            }

            Label {
                id: heart
                objectName: "songSheetHeart"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: sheetModel.favourite ? "♥" : "♡"
                color: sheetModel.favourite ? "#e53935" : Shell.theme.onSurface
                font.pixelSize: 24
                Accessible.role: Accessible.Button
                Accessible.name: sheetModel.favourite ? qsTr("Remove from Favorites")
                                                      : qsTr("Add to Favorites")

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sheetModel.toggleFavourite()
                }
            }
        }

        Flickable {
            id: scroller
            objectName: "songSheetEntries"
            width: parent.width
            height: sheet.bodyHeight - header.height - 4
            contentWidth: width
            contentHeight: entriesColumn.height + sheet.bottomInset + 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: entriesColumn
                width: scroller.width
                topPadding: 8
                spacing: 16

                Flow {
                    id: actionFlow
                    width: parent.width
                    spacing: 8

                    Repeater {
                        model: sheetModel.entries
                        delegate: SongActionButton {
                            required property string key
                            required icon
                            required label
                            required entryEnabled
                            objectName: "songAction_" + key
                            onActivated: sheetModel.trigger(key)
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Shell.theme.outline
                    opacity: 0.3
                }

                Flow {
                    width: parent.width
                    spacing: 8

                    Repeater {
                        model: sheetModel.links
                        delegate: SongActionButton {
                            required property string key
                            required icon
                            required label
                            objectName: "songLink_" + key
                            onActivated: sheetModel.trigger(key)
                        }
                    }
                }
            }
        }
    }
}
