import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvane

// The host lines of one server: the line in use marked; a tap switches to a
// line, a drag orders them, and the lines the user entered can be edited or deleted.
PageFrame {
    id: page
    objectName: "hostLinesPage"

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property HostLinesModel model: HostLinesModel {
        management: Accounts.servers
        serverId: page.routeArguments && page.routeArguments.controller
                  ? String(page.routeArguments.controller.serverId) : ""
    }

    title: qsTr("Connection")
    desktopActions: [{ label: qsTr("Add"), icon: "+",
                       action: () => Shell.router.push("settings/host/edit", page.model) }]

    ListView {
        id: lines
        objectName: "hostLines"
        anchors.fill: parent
        anchors.topMargin: 8
        clip: true
        // Flicking would fight the rows' drag to reorder; a long list scrolls
        // with the wheel and its scroll bar instead.
        interactive: false
        model: page.model.rows
        ScrollBar.vertical: ScrollBar {
            id: linesBar
            objectName: "hostLinesScrollBar"
            policy: lines.contentHeight > lines.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            Accessible.name: qsTr("Scroll")
        }
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                if (lines.contentHeight <= lines.height)
                    return
                if (event.angleDelta.y < 0)
                    linesBar.increase()
                else if (event.angleDelta.y > 0)
                    linesBar.decrease()
            }
        }
        delegate: ReorderableRow {
            id: lineRow
            required property int index
            required property string key
            required property string url
            required property string label
            required property bool inUse
            required property bool canModify
            required property bool clearText
            objectName: "hostLineRow"
            width: ListView.view.width
            isFirst: index === 0
            isLast: index === lines.count - 1
            onDragFinished: offset => {
                const target = Math.max(0, Math.min(lines.count - 1, index + Math.round(offset / height)))
                page.model.moveHostLine(index, target)
            }

            ItemDelegate {
                objectName: "hostLineTap"
                width: lineRow.width - 48
                height: lineColumn.implicitHeight + 24
                Accessible.name: lineRow.url
                onClicked: page.model.switchHostLine(lineRow.url)

                Column {
                    id: lineColumn
                    x: 16
                    y: 12
                    width: parent.width - 32 - (moreButton.visible ? moreButton.width : 0)
                    spacing: 4
                    Label {
                        width: parent.width
                        text: lineRow.url
                        textFormat: Text.PlainText
                        color: Shell.theme.onSurface
                        elide: Text.ElideRight
                    }
                    Row {
                        spacing: 8
                        Label {
                            objectName: "hostLineLabel"
                            text: lineRow.label
                            font.pixelSize: 12
                            color: Shell.theme.onSurfaceVariant
                        }
                        Label {
                            objectName: "inUseMark"
                            visible: lineRow.inUse
                            text: "✓"
                            color: "#4CAF50"
                            font.pixelSize: 14
                        }
                    }
                    Label {
                        objectName: "clearTextWarning"
                        visible: lineRow.clearText
                        width: parent.width
                        text: page.model.clearTextWarning()
                        color: "#F57C00"
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }
                ToolButton {
                    id: moreButton
                    objectName: "hostLineMore"
                    visible: lineRow.canModify
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "⋮"
                    Accessible.name: qsTr("More")
                    onClicked: lineMenu.popup(moreButton, 0, moreButton.height)

                    AppMenu {
                        id: lineMenu
                        objectName: "hostLineMenu"
                        MenuItem {
                            objectName: "editHostLine"
                            text: qsTr("Edit")
                            onTriggered: Shell.router.pushNamed("LibraryHostEditSettings", {}, { url: lineRow.url },
                                                                page.model)
                        }
                        MenuItem {
                            objectName: "deleteHostLine"
                            text: qsTr("Delete")
                            enabled: !lineRow.inUse
                            Material.foreground: "#F44336"
                            palette.windowText: "#F44336"
                            onTriggered: page.model.deleteWithToast(lineRow.url)
                        }
                    }
                }
            }
        }
    }
}
