import QtQuick
import QtQuick.Controls
import Tolvane

// Five stars of 24 px; with allowHalf a tap on a star's left half gives half
// a star. While locked, taps are ignored.
Row {
    id: bar

    property real value: 0
    property bool allowHalf: false
    property bool locked: false
    signal rated(real stars)

    Repeater {
        model: 5
        delegate: Item {
            id: star
            required property int index
            readonly property real fill: Math.max(0, Math.min(1, bar.value - index))
            objectName: "star" + index
            width: 24
            height: 24

            Label {
                anchors.centerIn: parent
                text: "☆"
                color: "#f5a623"
                font.pixelSize: 20
            }
            Item {
                anchors.left: parent.left
                anchors.top: parent.top
                width: parent.width * star.fill
                height: parent.height
                clip: true

                Label {
                    x: (star.width - width) / 2
                    anchors.verticalCenter: parent.verticalCenter
                    text: "★"
                    color: "#f5a623"
                    font.pixelSize: 20
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !bar.locked
                onClicked: mouse => bar.rated(bar.allowHalf && mouse.x < width / 2 ? star.index + 0.5 : star.index + 1)
            }
        }
    }
}
