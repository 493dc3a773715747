import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvane

// The connect page's header: the program, the state of the login and the chosen
// kind, with Cancel when a server already exists.
Rectangle {
    id: header

    property ServerLoginModel model
    property bool vertical: false

    color: "#013C6B"
    implicitWidth: vertical ? 220 : 0
    implicitHeight: vertical ? 0 : 170

    component Tile: ColumnLayout {
        property alias caption: captionText.text
        default property alias content: box.data
        spacing: 6
        Item {
            id: box
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 80
            implicitHeight: 80
        }
        Label {
            id: captionText
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 140
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 14
        }
    }

    GridLayout {
        id: items
        anchors.centerIn: parent
        flow: header.vertical ? GridLayout.TopToBottom : GridLayout.LeftToRight
        rows: header.vertical ? 3 : 1
        columns: header.vertical ? 1 : 3
        rowSpacing: 18
        columnSpacing: 28

        Tile {
            caption: "Tolvane"
            Rectangle {
                objectName: "appTile"
                anchors.fill: parent
                radius: 18
                color: "white"
                Text {
                    anchors.centerIn: parent
                    text: "\u266B"
                    color: "#013C6B"
                    font.pixelSize: 44
                }
            }
        }

        Label {
            objectName: "stateMark"
            Layout.alignment: Qt.AlignCenter
            text: header.model && header.model.state === "success" ? "\u2714"
                : header.model && header.model.state === "fail" ? "\u2716" : "\u21C4"
            color: header.model && header.model.state === "success" ? "#4CD964"
                : header.model && header.model.state === "fail" ? "#FF3B30" : "white"
            font.pixelSize: 30
            // The connection arrows run along the panel; the outcome marks stay upright.
            rotation: header.vertical && text === "\u21C4" ? 90 : 0
        }

        Tile {
            caption: header.model && header.model.serverType >= 0 ? header.model.serverTypeName
                : qsTr("Music Service")
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: header.model && header.model.serverType >= 0 ? "white" : "transparent"
                Canvas {
                    objectName: "emptyKindOutline"
                    anchors.fill: parent
                    visible: !header.model || header.model.serverType < 0
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.strokeStyle = "#9E9E9E"
                        ctx.lineWidth = 2
                        ctx.setLineDash([6, 4])
                        ctx.beginPath()
                        ctx.roundedRect(1, 1, width - 2, height - 2, 18, 18)
                        ctx.stroke()
                    }
                }
                KindLogo {
                    anchors.centerIn: parent
                    width: 56
                    height: 56
                    kind: header.model ? header.model.serverType : -1
                }
            }
        }
    }

    Item {
        width: 70
        height: 50
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        Button {
            objectName: "cancelButton"
            anchors.fill: parent
            visible: header.model !== null && header.model.cancelAllowed
            flat: true
            text: qsTr("Cancel")
            // The slot is 70 wide: the word as written and slim margins keep
            // it whole, where the style's capitals and margins cut it.
            font.capitalization: Font.MixedCase
            horizontalPadding: 4
            Accessible.name: text
            Material.foreground: "white"
            onClicked: header.model.cancel()
        }
    }
}
