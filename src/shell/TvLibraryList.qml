import QtQuick
import QtQuick.Controls
import Tolvane

// The first page of the TV Libraries tab: a header with the button that adds
// a server, and one row per configured server in stored order. What a row
// shows and does, the focus choices and the shared key handling come from the
// tab; this view only arranges them.
FocusScope {
    id: view
    objectName: "tvLibraryList"

    // Builds one server row; it gets `serverId`, `nickname`, `kind`, `current`,
    // `rowIndex` and `tvForm`. A plain row when the tab gives none.
    property Component serverRow: defaultRow
    // The key handler the TV tabs share: (event) => bool handled.
    property var keyHandler: null
    // The tab's focus callbacks.
    signal viewFocused()
    signal headerFocused()
    signal listFocused()

    readonly property bool tvForm: Shell.tvMode
    readonly property var servers: Shell.configuredServers
    // The list's fixed tones: section, dividers, highlight, titles, row text.
    readonly property color sectionTone: "#14ffffff"
    readonly property color dividerTone: "#1fffffff"
    readonly property color highlightTone: "#3dffffff"
    readonly property color titleTone: "#8affffff"
    readonly property color textTone: "#ffffffff"
    readonly property real rowHeight: tvForm ? 72 : 56

    onActiveFocusChanged: if (activeFocus) view.viewFocused()
    Component.onCompleted: servers.reload()

    function handleKey(event) {
        if (view.keyHandler && view.keyHandler(event))
            event.accepted = true
    }

    Column {
        anchors.fill: parent

        FocusScope {
            id: headerScope
            objectName: "tvLibraryHeader"
            width: parent.width
            height: 56
            focus: true
            onActiveFocusChanged: if (activeFocus) view.headerFocused()
            Keys.onPressed: event => view.handleKey(event)

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 32
                anchors.verticalCenter: parent.verticalCenter
                layoutDirection: Qt.RightToLeft

                // An icon-only focus button: idle in black at 38 %, lit while focused.
                Rectangle {
                    id: addButton
                    objectName: "tvAddServerButton"
                    width: 40
                    height: 40
                    radius: 20
                    focus: true
                    activeFocusOnTab: true
                    color: activeFocus || addArea.containsMouse ? view.highlightTone : "transparent"
                    border.width: activeFocus ? 2 : 0
                    border.color: view.textTone

                    Label {
                        anchors.centerIn: parent
                        text: "+"
                        font.pixelSize: 18
                        font.bold: true
                        color: addButton.activeFocus ? view.textTone : "#61000000"
                    }
                    MouseArea {
                        id: addArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: Shell.frame.serverPresence.openConnectPage()
                    }
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                            event.accepted = true
                            Shell.frame.serverPresence.openConnectPage()
                        }
                    }
                }
            }
        }

        FocusScope {
            id: listScope
            objectName: "tvLibraryListScope"
            width: parent.width
            height: parent.height - headerScope.height
            activeFocusOnTab: view.servers.count > 0
            onActiveFocusChanged: if (activeFocus) view.listFocused()
            Keys.onPressed: event => view.handleKey(event)

            // The one section's ground under its rows.
            Rectangle {
                objectName: "tvLibrarySection"
                visible: view.servers.count > 0
                x: list.x
                y: Math.max(list.y, list.y - list.contentY)
                width: list.width
                height: Math.min(view.servers.count * view.rowHeight, list.height - 20)
                radius: 12
                color: view.sectionTone
            }

            ListView {
                id: list
                objectName: "tvLibraryRows"
                anchors.fill: parent
                anchors.leftMargin: view.tvForm ? 48 : 16
                anchors.rightMargin: view.tvForm ? 48 : 16
                topMargin: 20
                clip: true
                focus: true
                model: view.servers
                keyNavigationEnabled: true
                highlightFollowsCurrentItem: true
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string serverId
                    required property string nickname
                    required property string kind
                    required property bool current
                    required property string detail
                    objectName: "tvLibraryRow" + index
                    width: ListView.view.width
                    height: view.rowHeight
                    color: row.ListView.isCurrentItem && listScope.activeFocus ? view.highlightTone : "transparent"
                    radius: 12

                    Loader {
                        anchors.fill: parent
                        sourceComponent: view.serverRow
                        property string serverId: row.serverId
                        property string nickname: row.nickname
                        property string kind: row.kind
                        property bool current: row.current
                        property string detail: row.detail
                        property int rowIndex: row.index
                        property bool tvForm: view.tvForm
                    }
                    Rectangle {
                        visible: row.index < view.servers.count - 1
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.right: parent.right
                        height: 1
                        color: view.dividerTone
                    }
                }
            }
        }
    }

    Component {
        id: defaultRow
        Item {
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: usingMark.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    width: parent.width
                    text: nickname !== "" ? nickname : kind
                    textFormat: Text.PlainText
                    color: view.textTone
                    elide: Text.ElideRight
                    font.pixelSize: tvForm ? 20 : 16
                }
                Label {
                    width: parent.width
                    text: detail !== "" ? detail : kind
                    textFormat: Text.PlainText
                    color: view.titleTone
                    elide: Text.ElideRight
                    font.pixelSize: tvForm ? 14 : 12
                }
            }
            Label {
                id: usingMark
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: current
                text: qsTr("Using")
                color: view.titleTone
            }
        }
    }
}
