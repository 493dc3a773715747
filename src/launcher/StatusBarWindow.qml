import QtQuick
import QtQuick.Window

// The status item as a small bar above the other windows: the lyric line and
// the application button; under the pointer the playback buttons take the
// lyric line's place. Every position comes from the view. The user drags it
// by any place that is not a button; it stays inside `area`, the work area
// less the strip at its top where a maximised window has its title bar.
Window {
    id: bar

    required property var view
    // What keeps the place the bar was dragged to.
    required property var host
    property rect area: Qt.rect(0, 0, 100000, 100000)

    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool | Qt.WindowDoesNotAcceptFocus
    color: "#e6202226"
    title: "Tolvane"
    width: bar.view ? bar.view.frame.width : 300
    height: bar.view ? bar.view.buttonHeight : 22

    MouseArea {
        id: drag
        objectName: "dragArea"
        property point pressedAt
        property point startedAt
        anchors.fill: parent
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        onPressed: mouse => {
            drag.pressedAt = drag.mapToGlobal(mouse.x, mouse.y)
            drag.startedAt = Qt.point(bar.x, bar.y)
        }
        onPositionChanged: mouse => {
            const now = drag.mapToGlobal(mouse.x, mouse.y)
            const x = drag.startedAt.x + now.x - drag.pressedAt.x
            const y = drag.startedAt.y + now.y - drag.pressedAt.y
            bar.x = Math.max(bar.area.x, Math.min(x, bar.area.x + bar.area.width - bar.width))
            bar.y = Math.max(bar.area.y, Math.min(y, bar.area.y + bar.area.height - bar.height))
        }
        onReleased: bar.host.keepPosition()
    }

    // A handler, not a mouse area: it stays hovered over the buttons inside.
    HoverHandler {
        onHoveredChanged: hovered ? bar.view.mouseEntered() : bar.view.mouseExited()
    }

    Item {
        id: lyricClip
        objectName: "lyricLine"
        visible: bar.view.lyricInView
        x: bar.view.lyricRect.x
        // The line sits 3 points low in its slot, as the item lays it out.
        y: -bar.view.lyricRect.y
        width: bar.view.lyricRect.width
        height: bar.view.lyricRect.height
        clip: true

        Text {
            id: lyricText
            objectName: "lyricText"
            property var marquee: bar.view.lyricView
            anchors.verticalCenter: parent.verticalCenter
            text: marquee ? marquee.text : ""
            textFormat: Text.PlainText
            font: marquee ? marquee.font : Qt.font({ pixelSize: 13 })
            color: "white"
            Accessible.name: text

            Connections {
                target: lyricText.marquee
                function onScrollingChanged() {
                    scroll.stop()
                    if (lyricText.marquee.scrolling)
                        scroll.start()
                    else
                        lyricText.x = 0
                }
                function onScrolledToStart() {
                    scroll.stop()
                    lyricText.x = 0
                }
            }
            NumberAnimation {
                id: scroll
                target: lyricText
                property: "x"
                to: lyricText.marquee ? -lyricText.marquee.scrollDistance : 0
                duration: lyricText.marquee ? lyricText.marquee.scrollDurationMs : 0
            }
        }
    }

    Repeater {
        model: bar.view.buttonSlots
        delegate: BarButton {
            required name
            required x
            required y
            required width
            required height
            onClicked: bar.view.buttonClicked(name)
        }
    }

    BarButton {
        objectName: "appButton"
        name: "app"
        x: bar.view.appButtonRect.x
        y: bar.view.appButtonRect.y
        width: bar.view.appButtonRect.width
        height: bar.view.appButtonRect.height
        onClicked: bar.view.appButtonClicked()
    }

    component BarButton: Item {
        id: button
        property string name
        signal clicked()
        objectName: name + "Button"
        Accessible.role: Accessible.Button
        Accessible.name: name

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 3
            color: "white"
            opacity: press.containsMouse ? 0.16 : 0
        }
        Text {
            anchors.centerIn: parent
            color: "white"
            font.pixelSize: 13
            text: button.name === "pause" ? "\u275A\u275A"
                : button.name === "play" ? "\u25B6"
                : button.name === "previous" ? "\u2759\u25C0"
                : button.name === "next" ? "\u25B6\u2759"
                : button.name === "love" ? "\u2661"
                : button.name === "unlove" ? "\u2665"
                : "\u266B"
        }
        MouseArea {
            id: press
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
