import QtQuick
import QtQuick.Controls
import Tolvane

// A web address as a QR code with the address under it, for a screen without
// a browser to hand a link to a phone.
PageFrame {
    id: page

    property string routeTitle: ""
    property urlViewerRoute routeArguments
    readonly property string url: routeArguments.url
    readonly property color pillColor: Shell.theme.colors.primaryContainer !== undefined
        ? Shell.theme.colors.primaryContainer : Shell.theme.primary
    readonly property color pillInk: Shell.theme.colors.onPrimaryContainer !== undefined
        ? Shell.theme.colors.onPrimaryContainer : Shell.theme.onPrimary

    title: qsTr("URL Viewer")

    Item {
        id: area
        anchors.fill: parent
        // The desktop control bar lies over the bottom of every page.
        anchors.bottomMargin: Shell.tvMode ? 0 : Format.controlBarPadding(0, 0)
        readonly property real side: ViewerLayout.codeSide(width, height)

        Column {
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 20

            Rectangle {
                objectName: "qrCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: area.side + 24
                height: width
                radius: 12
                color: "white"

                QrCodeView {
                    objectName: "qrCode"
                    anchors.centerIn: parent
                    width: area.side
                    height: area.side
                    text: page.url
                }
            }

            Rectangle {
                id: pill
                objectName: "urlPill"
                readonly property real iconSide: 16
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(urlText.implicitWidth + iconSide + 8 + 32, area.width - 32)
                height: Math.max(40, urlText.implicitHeight + 16)
                radius: height / 2
                color: page.pillColor

                Label {
                    id: urlText
                    objectName: "urlText"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: pill.width - 32 - pill.iconSide - 8
                    text: page.url
                    color: page.pillInk
                    elide: Text.ElideMiddle
                    font.pixelSize: Math.round(14 * Shell.theme.textScale)
                }
                // Two overlapping sheets: the copy sign.
                Item {
                    objectName: "copyIcon"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: pill.iconSide
                    height: pill.iconSide

                    Rectangle {
                        x: 4
                        width: 12
                        height: 12
                        radius: 2
                        color: "transparent"
                        border.width: 1.5
                        border.color: page.pillInk
                    }
                    Rectangle {
                        y: 4
                        width: 12
                        height: 12
                        radius: 2
                        color: page.pillColor
                        border.width: 1.5
                        border.color: page.pillInk
                    }
                }

                MouseArea {
                    objectName: "urlPillArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: ViewerLayout.copyText(page.url, Shell.toasts)
                }
            }
        }
    }
}
