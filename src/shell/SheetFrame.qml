import QtQuick
import QtQuick.Controls
import Tolvane

// The sized, rounded container of every panel: a bottom sheet in portrait, a
// side panel in landscape, with an optional drag handle and title row.
Rectangle {
    id: frame

    property string title: ""
    // Fixed height and width; 0 or infinite means the default.
    property real sheetHeight: 0
    property real sheetWidth: 0
    property bool showHandle: false
    property bool roundAll: false
    default property alias body: bodyHolder.data
    // Inside the overlay panel the panel layer is the screen: the window less its menu bar.
    readonly property Item hostLayer: parent && parent.objectName === "overlayPanelHolder" ? parent.parent : null
    readonly property real screenWidth: hostLayer && hostLayer.width > 0 ? hostLayer.width
        : Window.width > 0 ? Window.width : 1000
    readonly property real screenHeight: hostLayer && hostLayer.height > 0 ? hostLayer.height
        : Window.height > 0 ? Window.height : 600
    readonly property bool portrait: SheetLayout.isPortrait(screenWidth, screenHeight)
    readonly property real cornerRadius: 16
    readonly property real bodyHeight: bodyHolder.height

    width: SheetLayout.frameWidth(sheetWidth, portrait, screenWidth, screenWidth)
    height: SheetLayout.frameHeight(sheetHeight, portrait, screenHeight, screenHeight)
    radius: roundAll || portrait ? cornerRadius : 0
    color: Shell.theme.surface
    clip: true

    // Squares the bottom corners of a portrait sheet.
    Rectangle {
        visible: frame.portrait && !frame.roundAll
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: frame.cornerRadius
        color: frame.color
    }

    Column {
        id: column
        anchors.fill: parent

        Item {
            id: handleRow
            objectName: "sheetHandle"
            visible: frame.showHandle && frame.portrait
            width: parent.width
            height: visible ? 20 : 0

            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 4
                radius: 2
                color: handleArea.pressed ? Shell.theme.onSurface : Shell.theme.secondary
            }
            MouseArea {
                id: handleArea
                anchors.fill: parent
            }
        }

        Item {
            id: titleRow
            objectName: "sheetTitle"
            visible: frame.title !== ""
            width: parent.width
            height: visible ? 52 : 0

            Label {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: frame.roundAll ? Text.AlignHCenter : Text.AlignLeft
                text: frame.title
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Math.round(17 * Shell.theme.textScale)
                color: Shell.theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Rectangle {
            visible: titleRow.visible
            width: parent.width
            height: visible ? 1 : 0
            color: Shell.theme.outline
            opacity: 0.3
        }

        Item {
            id: bodyHolder
            width: parent.width
            height: frame.height - handleRow.height - titleRow.height - (titleRow.visible ? 1 : 0)
        }
    }
}
