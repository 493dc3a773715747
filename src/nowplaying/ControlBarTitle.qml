import QtQuick
import QtQuick.Controls
import Tolvane

// The title line of the desktop bar: one page per queue entry, moved only by
// the program to the current entry, without animation.
ListView {
    id: pager

    property var viewModel: null
    property color titleColor: "white"
    property color subtitleColor: "white"

    objectName: "controlBarTitlePager"
    model: viewModel ? viewModel.queue : null
    orientation: ListView.Horizontal
    interactive: false
    clip: true
    snapMode: ListView.SnapOneItem
    highlightRangeMode: ListView.StrictlyEnforceRange
    highlightMoveDuration: 0
    currentIndex: Math.max(0, pager.viewModel ? pager.viewModel.currentIndex : 0)
    onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Beginning)
    onCountChanged: positionViewAtIndex(currentIndex, ListView.Beginning)

    Component.onCompleted: positionViewAtIndex(currentIndex, ListView.Beginning)

    delegate: Item {
        id: page
        required property int index
        required property string title
        required property string subtitle
        readonly property bool isCurrent: index === pager.viewModel.currentIndex && pager.viewModel.hasSong
        // The current page shows the lyric line while there is one.
        readonly property bool lyricForm: isCurrent && Lyrics.hasLine
        readonly property bool secondForm: Lyrics.lineSecond.length > 0
        readonly property string songText: {
            const joined = ViewTexts.joinTitleArtist(pager.viewModel.title, pager.viewModel.artist)
            return joined.length > 0 ? joined : qsTr("Connect your music")
        }
        // Line 2 of the lyric form, or the song when the setting asks for it.
        readonly property string lyricSecondLine: Lyrics.showTitleInControlBar ? songText
            : secondForm ? Lyrics.lineSecond : Lyrics.lineCurrent
        width: pager.width
        height: pager.height

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 2
            visible: !page.lyricForm
            MarqueeText {
                objectName: page.isCurrent ? "controlBarTitle" : ""
                width: parent.width
                height: 20
                text: page.isCurrent ? pager.viewModel.title : page.title
                color: pager.titleColor
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: page.isCurrent ? qsTr("Now playing") : ""
            }
            Label {
                objectName: page.isCurrent ? "controlBarSubtitle" : ""
                width: parent.width
                text: page.isCurrent ? pager.viewModel.artistAlbum : page.subtitle
                textFormat: Text.PlainText
                color: pager.subtitleColor
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }

        // With a second line: the current line over it; without: the
        // previous line over the current one.
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 2
            visible: page.lyricForm
            Loader {
                width: parent.width
                sourceComponent: page.secondForm ? titleLine : subtitleLine
                property string lineText: page.secondForm ? Lyrics.lineCurrent : Lyrics.linePrevious
            }
            Loader {
                width: parent.width
                sourceComponent: page.secondForm ? subtitleLine : titleLine
                property string lineText: page.lyricSecondLine
            }
        }
    }

    Component {
        id: titleLine
        MarqueeText {
            objectName: "controlBarLyricLine"
            width: parent ? parent.width : 0
            height: 20
            text: parent ? parent.lineText : ""
            color: pager.titleColor
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.description: qsTr("Lyric line")
        }
    }
    Component {
        id: subtitleLine
        Label {
            width: parent ? parent.width : 0
            text: parent ? parent.lineText : ""
            textFormat: Text.PlainText
            color: pager.subtitleColor
            font.pixelSize: 14
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
