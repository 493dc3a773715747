import QtQuick
import QtQuick.Controls
import Tolvane

// A shortcut of the Discover tab's first row: a picture card with its title
// along the bottom, wider and framed in white while it has the focus.
Item {
    id: card

    property string title: ""
    property url image: ""
    // Drawn while there is no picture.
    property color tint: "#455A64"
    signal tapped()

    width: activeFocus ? 216 : 200
    height: 120
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: card.title
    Accessible.focusable: true
    Accessible.focused: card.activeFocus
    Accessible.onPressAction: card.tapped()

    Behavior on width { NumberAnimation { duration: 200 } }

    Keys.onReturnPressed: card.tapped()
    Keys.onEnterPressed: card.tapped()
    Keys.onSelectPressed: card.tapped()

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 10
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: card.tint }
            GradientStop { position: 1; color: Qt.darker(card.tint, 1.8) }
        }

        Image {
            anchors.fill: parent
            visible: status === Image.Ready
            source: card.image
            fillMode: Image.PreserveAspectCrop
        }
        Rectangle {
            anchors.fill: parent
            radius: box.radius
            color: Qt.rgba(0, 0, 0, 0.2)
        }
        // The lower part darkens towards the bottom edge.
        Rectangle {
            objectName: "shortcutFade"
            anchors.fill: parent
            radius: box.radius
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.4; color: "transparent" }
                GradientStop { position: 1; color: "#DD000000" }
            }
        }
        Label {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            text: card.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: 18
            color: "white"
            Accessible.ignored: true
        }
    }
    Rectangle {
        objectName: "shortcutFocusFrame"
        anchors.fill: parent
        radius: box.radius
        color: "transparent"
        border.width: card.activeFocus ? 3 : 0
        border.color: "white"
    }
    TapHandler {
        onTapped: {
            card.forceActiveFocus()
            card.tapped()
        }
    }
}
