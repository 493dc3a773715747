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
        required property int index
        required property string title
        required property string subtitle
        readonly property bool isCurrent: index === pager.viewModel.currentIndex && pager.viewModel.hasSong
        width: pager.width
        height: pager.height

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 2
            MarqueeText {
                objectName: isCurrent ? "controlBarTitle" : ""
                width: parent.width
                height: 20
                text: isCurrent ? pager.viewModel.title : title
                color: pager.titleColor
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: isCurrent ? Shell.text("Now playing", "正在播放") : ""
            }
            Label {
                objectName: isCurrent ? "controlBarSubtitle" : ""
                width: parent.width
                text: isCurrent ? pager.viewModel.artistAlbum : subtitle
                textFormat: Text.PlainText
                color: pager.subtitleColor
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }
    }
}
