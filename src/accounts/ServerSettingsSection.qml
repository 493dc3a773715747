import QtQuick
import QtQuick.Controls
import Tolvane

// A titled group of server settings rows, with rounded ends.
Column {
    id: section

    property string header: ""
    // The header line ends with Refresh, or with a progress mark while loading.
    property bool showsRefresh: false
    property bool loading: false
    signal refresh()
    default property alias rows: rowColumn.data

    width: parent ? Math.min(parent.width - 32, 720) : 0
    x: parent ? (parent.width - width) / 2 : 0
    spacing: 6

    Item {
        visible: section.header !== "" || section.showsRefresh
        width: parent.width
        height: Math.max(headerLabel.implicitHeight, refreshButton.visible ? refreshButton.implicitHeight : 0, 24)

        Label {
            id: headerLabel
            objectName: "sectionHeader"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: refreshButton.left
            anchors.verticalCenter: parent.verticalCenter
            text: section.header
            color: Shell.theme.onSurfaceVariant
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        ToolButton {
            id: refreshButton
            objectName: "refreshButton"
            visible: section.showsRefresh && !section.loading
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Refresh")
            Accessible.name: text
            onClicked: section.refresh()
        }
        BusyIndicator {
            objectName: "countsLoading"
            visible: section.showsRefresh && section.loading
            running: visible
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
        }
    }
    Rectangle {
        width: parent.width
        height: rowColumn.height
        radius: Shell.theme.listRowRadius
        color: Shell.theme.raisedSurface
        clip: true

        Column {
            id: rowColumn
            width: parent.width
        }
    }
}
