import QtQuick
import QtQuick.Controls
import Tolvane

// The lyrics of what plays beside the now-playing controls: the timed lines
// centred on the current one and fading out towards both edges; a drag picks
// a line to jump to; the adjust toolbar moves the lines in time; below them
// the lyric menu and the volume bar (not in TV mode).
Item {
    id: view

    property bool landscape: true
    property bool tvMode: false
    property color accentColor: "white"
    // Pressed on the volume bar (true) or let go (false).
    signal volumeBarActive(bool active)
    readonly property alias model: viewModel

    // The lines lie on the darkened cover in both themes: without a colour of
    // its own the current line takes a light tone of the theme's colour.
    readonly property color themeTone: Shell.theme.primary
    readonly property color lyricColor: Lyrics.hasLyricColor ? Lyrics.lyricColor
        : Qt.hsla(Math.max(0, themeTone.hslHue), themeTone.hslSaturation, Math.max(themeTone.hslLightness, 0.75), 1)
    readonly property real baseSize: Lyrics.baseSize
    readonly property int alignment: Lyrics.centred ? Text.AlignHCenter : Text.AlignLeft

    LyricsViewModel {
        id: viewModel
        lyrics: Lyrics
    }

    // Transparent at both edges, opaque from a quarter to three quarters.
    function fade(at) {
        if (at <= 0 || at >= 1)
            return 0
        if (at < 0.25)
            return at / 0.25
        if (at > 0.75)
            return (1 - at) / 0.25
        return 1
    }

    Item {
        id: area
        objectName: "lyricsArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: menuRow.visible ? menuRow.top : parent.bottom
        clip: true

        ListView {
            id: list
            objectName: "lyricsViewLines"
            anchors.fill: parent
            visible: Lyrics.hasTimedLines
            model: Lyrics.lines
            currentIndex: viewModel.currentIndex
            spacing: 25
            boundsBehavior: Flickable.StopAtBounds
            highlightFollowsCurrentItem: true
            highlightRangeMode: picking ? ListView.NoHighlightRange : ListView.ApplyRange
            preferredHighlightBegin: height / 2 - 20
            preferredHighlightEnd: height / 2 + 20
            highlightMoveDuration: 300
            highlightMoveVelocity: -1
            header: Item { width: 1; height: list.height / 2 - 20 }
            footer: Item { width: 1; height: list.height / 2 }

            // The user holds or has just moved the lines: the line at the
            // centre is offered to jump to.
            property bool picking: false
            readonly property int pickedIndex: picking ? lineAtCentre() : -1

            function lineAtCentre() {
                const y = contentY + height / 2
                for (let d = 0; d < 40; d += 4) {
                    let i = indexAt(width / 2, y + d)
                    if (i < 0)
                        i = indexAt(width / 2, y - d)
                    if (i >= 0)
                        return i
                }
                return -1
            }

            onMovementStarted: {
                picking = true
                backTimer.stop()
            }
            onMovementEnded: backTimer.restart()
            onCurrentIndexChanged: if (!picking) positionViewAtIndex(currentIndex, ListView.Center)

            Timer {
                id: backTimer
                interval: 3000
                onTriggered: {
                    list.picking = false
                    list.positionViewAtIndex(list.currentIndex, ListView.Center)
                }
            }

            delegate: Column {
                id: line
                required property int index
                required property string text
                required property string translation
                readonly property bool isCurrent: index === viewModel.currentIndex
                width: ListView.view.width
                spacing: 25
                opacity: view.fade((y - list.contentY + height / 2) / list.height)

                Text {
                    width: parent.width
                    text: line.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: view.alignment
                    color: line.isCurrent ? view.lyricColor : Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: line.isCurrent ? view.baseSize + 2 : view.baseSize
                    font.bold: line.isCurrent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.description: line.isCurrent ? qsTr("Current lyric line") : ""
                }
                Text {
                    visible: line.translation.length > 0
                    width: parent.width
                    text: line.translation
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: view.alignment
                    color: line.isCurrent ? Qt.rgba(view.lyricColor.r, view.lyricColor.g, view.lyricColor.b, 0.8)
                                          : Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: view.baseSize - 2
                }
            }
        }

        // The picked line: its moment, a rule and the button that jumps there.
        Item {
            id: indicator
            objectName: "lyricsPickIndicator"
            visible: list.picking && list.pickedIndex >= 0
            x: 8
            width: parent.width - 16
            height: 36
            y: (parent.height - height) / 2
            readonly property color mark: Qt.rgba(view.accentColor.r, view.accentColor.g, view.accentColor.b, 0.8)
            Text {
                id: pickedTime
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: viewModel.targetText(list.pickedIndex)
                color: indicator.mark
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                anchors.left: pickedTime.right
                anchors.leftMargin: 8
                anchors.right: pickButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 1
                color: "#9AFFFFFF"
            }
            IconButton {
                id: pickButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                glyph: "\u25B6"
                glyphSize: 18
                foreground: indicator.mark
                accessibleName: qsTr("Play from this line")
                onClicked: {
                    viewModel.playLine(list.pickedIndex)
                    backTimer.stop()
                    list.picking = false
                }
            }
        }

        // Without timed lines: "No lyrics", or the text as it is.
        Label {
            objectName: "lyricsViewEmpty"
            anchors.centerIn: parent
            visible: !Lyrics.hasTimedLines && Lyrics.lyricBlank
            text: qsTr("No lyrics")
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: view.baseSize
        }
        Flickable {
            anchors.fill: parent
            visible: !Lyrics.hasTimedLines && !Lyrics.lyricBlank
            contentWidth: width
            contentHeight: plain.height + 40
            clip: true
            Text {
                id: plain
                objectName: "lyricsViewPlain"
                y: 20
                width: parent.width
                text: Lyrics.lyricText.trim()
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.6
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: view.baseSize
            }
        }

        // The lyric adjust toolbar: out of view beyond the right edge until
        // the adjust mode is on.
        Rectangle {
            id: toolbar
            objectName: "lyricsAdjustToolbar"
            width: 50
            height: tools.height + 12
            color: Qt.rgba(0, 0, 0, 0.65)
            radius: 6
            x: viewModel.adjustMode ? area.width - width : area.width + 50
            y: area.height - height - (area.height - 206 > 100 ? 50 : Math.max(0, (area.height - 206) / 2))
            Behavior on x { NumberAnimation { duration: 200 } }
            Column {
                id: tools
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                IconButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: "\u25B2"
                    glyphSize: 18
                    accessibleName: qsTr("Earlier")
                    onClicked: viewModel.earlier()
                }
                Text {
                    objectName: "lyricsOffsetText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: viewModel.offsetText
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                IconButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: "\u25BC"
                    glyphSize: 18
                    accessibleName: qsTr("Later")
                    onClicked: viewModel.later()
                }
                IconButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: "\u21BA"
                    glyphSize: 18
                    accessibleName: qsTr("Reset")
                    onClicked: viewModel.reset()
                }
                IconButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: "\u2713"
                    glyphSize: 18
                    accessibleName: qsTr("Save")
                    onClicked: viewModel.save()
                }
                IconButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: "\u2750"
                    glyphSize: 18
                    accessibleName: qsTr("Copy")
                    onClicked: viewModel.copyShifted()
                }
            }
        }
    }

    Item {
        id: menuRow
        visible: !view.tvMode
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: view.landscape ? 16 : 0
        height: 40

        Rectangle {
            id: lrcButton
            objectName: "lyricsMenuButton"
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            width: lrcText.width + 16
            height: 24
            radius: 4
            color: lrcArea.containsMouse ? "#1AFFFFFF" : "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.7)
            Text {
                id: lrcText
                anchors.centerIn: parent
                text: "LRC"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 12
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Lyric menu")
                Accessible.onPressAction: lrcButton.tapped()
            }
            function tapped() {
                if (viewModel.adjustMode)
                    viewModel.adjustMode = false
                else if (Lyrics.hasSong)
                    lyricMenu.popup(lrcButton, 0, lrcButton.height)
            }
            MouseArea {
                id: lrcArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: lrcButton.tapped()
            }
        }
        AppMenu {
            id: lyricMenu
            MenuItem {
                text: qsTr("Adjust Lyrics")
                onTriggered: viewModel.adjustMode = true
            }
            MenuItem {
                text: qsTr("Switch Lyrics")
                onTriggered: {
                    if (Lyrics.openSwitchLyrics())
                        Shell.frame.overlayPanel.showUrl("qrc:/Tolvane/SwitchLyricsDialog.qml", true)
                }
            }
        }
        VolumeBar {
            objectName: "lyricsVolumeBar"
            anchors.left: lrcButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            volume: Lyrics.volume
            onChanged: value => Lyrics.setVolume(value)
            onActive: pressed => view.volumeBarActive(pressed)
        }
    }
}
