import QtQuick
import QtQuick.Controls
import Tolvane

// "Custom Sorting": the playlists in the order the user gives them by dragging
// a row's handle. The order stays on this device.
PageFrame {
    id: page

    property string routeTitle: ""

    title: qsTr("Custom Sorting")
    desktopActions: [{
        label: qsTr("Tips"),
        icon: "\u24D8",
        action: () => Shell.toasts.showTextToast(
            qsTr("This operation only takes effect locally"))
    }]

    PlaylistReorderModel {
        id: order
        playlists: Shell.frame.playlists
        actions: SongLists.playlists
    }

    ListView {
        id: list
        objectName: "playlistOrderList"
        anchors.fill: parent
        anchors.margins: 12
        model: order
        clip: true
        // Drags belong to the rows' handles; the wheel and the bar scroll.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        WheelHandler {
            onWheel: event => list.flick(0, event.angleDelta.y * 8)
        }
        Accessible.role: Accessible.List
        Accessible.name: page.title

        delegate: ReorderableRow {
            id: row
            required property int index
            required property string playlistKey
            required property string name

            objectName: "playlistOrderRow"
            width: ListView.view.width
            height: 56
            key: row.playlistKey
            isFirst: index === 0
            isLast: index === order.count - 1
            z: dragging ? 5 : 0
            onDragFinished: offset => order.dragBy(row.playlistKey, Math.round(offset / row.height))

            Label {
                objectName: "playlistOrderName"
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: parent ? parent.width - 12 : 0
                x: 4
                text: row.name
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Shell.theme.onSurface
                font.pixelSize: Math.round(15 * Shell.theme.textScale)
                Accessible.name: row.name
            }
        }
    }

    EmptyStateView {
        anchors.fill: parent
        visible: order.count === 0
    }
}
