import QtQuick
import QtQuick.Controls
import Tolvane

// How the lyrics of the now-playing views look: the current line's colour,
// the size, the alignment and the empty lines, with a sample lyric in that
// style over the blurred cover of what plays.
PageFrame {
    id: screen
    objectName: "lyricStylePage"

    property string routeTitle: ""
    readonly property SettingsPageModel model: SettingsScreens.page("lyricStyle")
    readonly property var extras: model ? model.extras : ({})
    readonly property bool landscape: Shell.frame.screenLayout.landscape
    readonly property real bottomSpace: Format.controlBarPadding(0, 0)

    title: model ? model.title : ""

    NowPlayingController {
        id: cover
        services: NowPlaying
        wide: true
        twoTabsIndex: 0
    }

    component Preview: Item {
        id: previewBox
        property real availableHeight: 300
        width: parent ? parent.width : 0
        height: Math.min(300, availableHeight) + 60

        Rectangle {
            id: box
            objectName: "lyricStylePreview"
            x: 16
            y: 30
            width: parent.width - 32
            height: parent.height - 60
            radius: 20
            color: "black"
            clip: true
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)

            CoverCrossfadeBackground {
                anchors.fill: parent
                model: cover.blurredCover
            }
            Rectangle {
                anchors.fill: parent
                color: "black"
                opacity: Shell.theme.dark ? 0.6 : 0.3
            }
            // The square cover is cut to the box's round corners by the page's colour.
            Repeater {
                model: 4
                delegate: Canvas {
                    required property int index
                    readonly property bool atRight: index % 2 === 1
                    readonly property bool atBottom: index > 1
                    width: box.radius
                    height: box.radius
                    x: atRight ? box.width - width : 0
                    y: atBottom ? box.height - height : 0
                    readonly property color fill: Shell.theme.background
                    onFillChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const r = box.radius
                        ctx.fillStyle = fill
                        ctx.fillRect(0, 0, r, r)
                        ctx.globalCompositeOperation = "destination-out"
                        ctx.beginPath()
                        ctx.arc(atRight ? 0 : r, atBottom ? 0 : r, r, 0, Math.PI * 2, false)
                        ctx.fill()
                    }
                }
            }
            Item {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                clip: true

                Column {
                    id: lines
                    width: parent.width
                    spacing: 25
                    readonly property int current: screen.extras.currentIndex === undefined ? -1 : screen.extras.currentIndex
                    readonly property real size: screen.extras.textSize || 16
                    // The current line sits at half the height.
                    y: {
                        const item = lineRepeater.count > current && current >= 0 ? lineRepeater.itemAt(current) : null
                        return item ? box.height / 2 - item.y - item.height / 2 : 0
                    }

                    Repeater {
                        id: lineRepeater
                        model: screen.model ? screen.model.listNamed("sample") : null
                        delegate: Column {
                            id: line
                            required property int index
                            required property string text
                            required property string translation
                            readonly property bool isCurrent: index === lines.current
                            width: lines.width
                            spacing: 25
                            Label {
                                objectName: line.isCurrent ? "previewCurrentLine" : "previewLine" + line.index
                                width: parent.width
                                text: line.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                horizontalAlignment: screen.extras.centred ? Text.AlignHCenter : Text.AlignLeft
                                color: line.isCurrent ? screen.extras.lyricColor : "white"
                                opacity: line.isCurrent ? 1 : 0.5
                                font.pixelSize: line.isCurrent ? lines.size + 2 : lines.size
                                font.bold: line.isCurrent
                            }
                            Label {
                                visible: text !== ""
                                width: parent.width
                                text: line.translation
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                horizontalAlignment: screen.extras.centred ? Text.AlignHCenter : Text.AlignLeft
                                color: line.isCurrent ? screen.extras.lyricColor : "white"
                                opacity: line.isCurrent ? 0.8 : 0.4
                                font.pixelSize: line.isCurrent ? lines.size - 2 : lines.size
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        anchors.fill: parent

        Item {
            visible: screen.landscape
            width: visible ? parent.width / 2 : 0
            height: parent.height
            Preview {
                availableHeight: parent.height - screen.bottomSpace - 60
            }
        }
        Flickable {
            width: parent.width - (screen.landscape ? parent.width / 2 : 0)
            height: parent.height
            clip: true
            contentHeight: listColumn.height + screen.bottomSpace
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: listColumn
                width: parent.width
                topPadding: 20
                Preview {
                    visible: !screen.landscape
                    height: visible ? 360 : 0
                }
                SettingsList {
                    objectName: "settingsList_lyricStyle"
                    page: screen.model
                }
            }
        }
    }
}
