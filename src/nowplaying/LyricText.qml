import QtQuick
import QtQuick.Controls
import Tolvane

// The current song's lyric text, line by line, in white on the cover
// background; a line saying so when the song has none.
Item {
    id: lyrics

    property string text: ""
    readonly property var lines: text.split("\n").map(line => line.replace(/^(\[[^\]]*\])+/, "").trim())
        .filter(line => line.length > 0)

    ListView {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        clip: true
        visible: lyrics.lines.length > 0
        model: lyrics.lines
        spacing: 10
        delegate: Label {
            required property string modelData
            width: ListView.view.width
            text: modelData
            color: Qt.rgba(1, 1, 1, 0.8)
            font.pixelSize: 18
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
    Label {
        anchors.centerIn: parent
        visible: lyrics.lines.length === 0
        text: Shell.text("No lyrics", "暂无歌词")
        color: Qt.rgba(1, 1, 1, 0.7)
        font.pixelSize: 18
    }
}
