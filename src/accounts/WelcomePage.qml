import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvane

// Page 0 of the connect page: the six kinds, and adding by QR code.
FocusScope {
    id: page

    property ServerLoginModel model
    readonly property alias list: kinds

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            text: qsTr("Connect to")
            font.pixelSize: 24
            font.bold: true
            color: Shell.theme.onSurface
        }

        ListView {
            id: kinds
            objectName: "kindList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            focus: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.model ? page.model.serverTypeNames : null
            // The row that had the focus when a key went down; a release on
            // another row is not that key's.
            property int pressedRow: -1

            // A Keys handler takes every key unless told otherwise; the arrows
            // must reach the list's own navigation.
            Keys.onPressed: event => {
                event.accepted = false
                if (event.isAutoRepeat && page.model && page.model.welcomeKeyDown(event.key)) {
                    event.accepted = true
                    return
                }
                pressedRow = currentIndex
                if (page.model && page.model.welcomeKeyDown(event.key))
                    event.accepted = true
            }
            Keys.onReleased: event => {
                event.accepted = false
                if (event.isAutoRepeat || !page.model)
                    return
                const sameRow = pressedRow === currentIndex
                pressedRow = -1
                const outcome = page.model.welcomeKeyUp(event.key)
                if (outcome === ServerLoginModel.ShortPress || outcome === ServerLoginModel.LongPress)
                    event.accepted = true
                if (outcome === ServerLoginModel.ShortPress && sameRow && currentIndex >= 0)
                    page.model.selectServerType(currentIndex)
            }
            Keys.onSpacePressed: if (currentIndex >= 0) page.model.selectServerType(currentIndex)

            delegate: ItemDelegate {
                required property int index
                required property string name
                objectName: "kindRow" + index
                Accessible.name: name
                width: ListView.view.width
                height: Shell.tvMode ? 64 : 52
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem && kinds.activeFocus
                background: Rectangle {
                    radius: 10
                    color: parent.highlighted ? Qt.rgba(Shell.theme.primary.r, Shell.theme.primary.g, Shell.theme.primary.b, 0.16)
                        : parent.hovered ? Qt.rgba(Shell.theme.onSurface.r, Shell.theme.onSurface.g, Shell.theme.onSurface.b, 0.06) : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 14
                    KindLogo {
                        kind: index
                        Layout.preferredWidth: 30
                        Layout.preferredHeight: 30
                    }
                    Label {
                        Layout.fillWidth: true
                        text: name
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: Shell.theme.onSurface
                        elide: Text.ElideRight
                    }
                    Label {
                        text: "\u203A"
                        font.pixelSize: 20
                        color: Shell.theme.onSurfaceVariant
                    }
                }
                onClicked: {
                    kinds.currentIndex = index
                    page.model.selectServerType(index)
                }
            }

            footer: ColumnLayout {
                width: ListView.view.width
                spacing: 6
                Label {
                    Layout.topMargin: 16
                    text: qsTr("Or")
                    font.pixelSize: 14
                    color: Shell.theme.onSurfaceVariant
                }
                ItemDelegate {
                    objectName: "qrRow"
                    Accessible.name: qsTr("Add by QR Code")
                    Layout.fillWidth: true
                    height: 52
                    background: Rectangle {
                        radius: 10
                        color: parent.hovered ? Qt.rgba(Shell.theme.onSurface.r, Shell.theme.onSurface.g, Shell.theme.onSurface.b, 0.06) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 14
                        Label {
                            Layout.preferredWidth: 30
                            horizontalAlignment: Text.AlignHCenter
                            text: "\u25A3"
                            font.pixelSize: 24
                            color: Shell.theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Add by QR Code")
                            font.pixelSize: 16
                            color: Shell.theme.onSurface
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: page.model.addByQrCode()
                }
            }
        }
    }

    onActiveFocusChanged: if (activeFocus) kinds.forceActiveFocus()
}
