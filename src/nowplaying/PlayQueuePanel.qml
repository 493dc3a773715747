import QtQuick
import QtQuick.Controls
import Tolvane

// The play queue in play order, headed by its size and play mode, opened
// on the current song; a row plays (or, when current, pauses) its song and
// its button takes it out of the queue.
SheetFrame {
    id: sheet

    readonly property var model: NowPlaying.bar
    property real bottomInset: 0
    showHandle: true

    Column {
        width: parent.width
        height: sheet.bodyHeight > 0 ? sheet.bodyHeight : sheet.height

        Item {
            id: header
            width: parent.width
            height: 52

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    objectName: "queueTitle"
                    text: qsTr("Play Queue")
                    font.bold: true
                    font.pixelSize: 18
                }
                Label {
                    objectName: "queueCount"
                    anchors.baseline: parent.children[0].baseline
                    text: "(" + sheet.model.queueCount + ")"
                    color: Shell.theme.onSurfaceVariant
                }
            }
            MouseArea {
                anchors.left: parent.left
                anchors.right: modeSwitch.left
                height: parent.height
                onClicked: toTop.start()
            }
            Row {
                id: modeSwitch
                objectName: "queuePlayMode"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Accessible.role: Accessible.Button
                Accessible.name: sheet.model.playModeText
                Label {
                    text: sheet.model.playMode === 1 ? "\u292E" : sheet.model.playMode === 2 ? "\u21BA" : "\u21BB"
                    font.pixelSize: 18
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.model.playModeText
                }
            }
            MouseArea {
                anchors.fill: modeSwitch
                cursorShape: Qt.PointingHandCursor
                onClicked: sheet.model.cyclePlayMode()
            }
        }

        ListView {
            id: list
            objectName: "queueList"
            width: parent.width
            height: parent.height - header.height
            clip: true
            bottomMargin: sheet.bottomInset
            model: sheet.model.queue
            // Every row is as high as the first; measured once per opening.
            property real rowHeight: 0
            property bool positioned: false

            // Asked for from inside the view's own layout (a row being made);
            // a jump made there is undone by that layout, so it waits for its end.
            function positionOnCurrent() {
                if (positioned || rowHeight <= 0 || height <= 0)
                    return
                Qt.callLater(jumpToCurrent)
            }
            function jumpToCurrent() {
                if (positioned)
                    return
                positioned = true
                contentY = sheet.model.queueOffset(rowHeight, height, sheet.bottomInset) + originY
            }
            onHeightChanged: positionOnCurrent()

            NumberAnimation {
                id: toTop
                target: list
                property: "contentY"
                to: list.originY
                duration: 300
                easing.type: Easing.OutCubic
            }

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string title
                required property string artist
                required property bool current
                required property bool playable
                width: ListView.view.width
                height: 44
                enabled: true
                objectName: "queueRow" + index
                Accessible.name: title

                Component.onCompleted: {
                    if (list.rowHeight <= 0) {
                        list.rowHeight = height
                        list.positionOnCurrent()
                    }
                }
                onClicked: if (playable) sheet.model.playQueueRow(index)

                contentItem: Row {
                    spacing: 4
                    readonly property bool marked: row.current && sheet.model.playing
                    PlayingIndicator {
                        objectName: "queuePlayingMark"
                        visible: parent.marked
                        width: 18
                        anchors.verticalCenter: parent.verticalCenter
                        color: Shell.theme.primary
                        still: NowPlaying.powerSaveMode
                    }
                    Row {
                        objectName: "queueRowText"
                        visible: !row.current
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property real room: row.width - 32 - 40 - (parent.marked ? 22 : 0)
                        width: room
                        clip: true
                        Label {
                            id: rowTitle
                            anchors.baseline: rowArtist.text !== "" ? rowArtist.baseline : undefined
                            anchors.verticalCenter: rowArtist.text !== "" ? undefined : parent.verticalCenter
                            width: Math.min(implicitWidth, parent.room)
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            color: row.playable ? Shell.theme.onSurface : "#9E9E9E"
                            font.pixelSize: 16
                            text: row.title
                        }
                        Label {
                            id: rowArtist
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text !== ""
                            width: Math.max(0, parent.room - rowTitle.width)
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            color: Shell.theme.onSurfaceVariant
                            font.pixelSize: 12
                            text: row.artist.length > 0 ? " - " + row.artist : ""
                        }
                    }
                    MarqueeText {
                        objectName: "queueCurrentText"
                        visible: row.current
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.width - 32 - 40 - (parent.marked ? 22 : 0)
                        height: 22
                        textFormat: Text.RichText
                        color: Shell.theme.primary
                        stopAtEnd: false
                        startDelay: 3000
                        speed: 20
                        text: visible ? "<span style='font-size:16px'>" + escaped(row.title) + "</span>"
                            + (row.artist.length > 0 ? "<span style='font-size:12px'> - " + escaped(row.artist) + "</span>" : "")
                            : ""
                        function escaped(t) {
                            return t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                        }
                        Accessible.role: Accessible.StaticText
                        Accessible.name: row.title
                    }
                }
                IconButton {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    glyph: "\u2715"
                    glyphSize: 16
                    foreground: Shell.theme.onSurfaceVariant
                    accessibleName: qsTr("Remove")
                    onClicked: sheet.model.removeQueueRow(row.index)
                }
            }
        }
    }
}
