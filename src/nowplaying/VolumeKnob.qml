import QtQuick
import QtQuick.Controls
import Tolvane

// Play/pause in a ring; a swipe up lowers the volume by a step, a swipe down
// raises it, and the knob springs back to play/pause.
Rectangle {
    id: knob

    readonly property var bar: NowPlaying.bar
    width: 56
    height: 56
    radius: 28
    color: "transparent"
    border.width: 2
    border.color: "white"
    clip: true

    ListView {
        id: pager
        anchors.fill: parent
        orientation: ListView.Vertical
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        model: 3
        currentIndex: 1
        Component.onCompleted: positionViewAtIndex(1, ListView.Beginning)
        onCurrentIndexChanged: {
            if (currentIndex === 1)
                return
            knob.bar.changeVolumeByPage(currentIndex)
            springBack.restart()
        }
        delegate: Item {
            required property int index
            width: 56
            height: 56
            Text {
                anchors.centerIn: parent
                visible: index !== 1
                text: index === 0 ? "\u2212" : "+"
                color: "white"
                font.pixelSize: 22
            }
            IconButton {
                anchors.centerIn: parent
                visible: index === 1
                glyphSize: 40
                foreground: "white"
                glyph: knob.bar.playing ? "\u275A\u275A" : "\u25B6"
                accessibleName: knob.bar.playing ? qsTr("Pause") : qsTr("Play")
                onClicked: knob.bar.togglePlay()
            }
        }
    }
    Timer {
        id: springBack
        interval: 300
        onTriggered: pager.currentIndex = 1
    }
}
