import QtQuick
import QtQuick.Controls
import Tolvane

// The Library List page of the Libraries tab: the configured servers in
// stored order, the one in use marked, under a header with the button that
// adds a server. Right (or Select) on a server opens its settings.
FocusScope {
    id: page
    objectName: "tvLibraryListPage"

    readonly property alias view: view

    function openServer(serverId) {
        if (serverId !== "")
            Shell.router.pushNamed("librarySettings", { id: serverId })
    }
    function edge(listFocused, key) {
        const rows = view.rowsView
        switch (TvFocusRules.libraryListEdge(listFocused, key)) {
        case TvFocusRules.OpenLibrarySettings:
            if (rows && rows.currentIndex >= 0 && rows.currentItem)
                page.openServer(rows.currentItem.serverId)
            return true
        case TvFocusRules.FocusHeader:
            view.headerScope.forceActiveFocus()
            return true
        case TvFocusRules.FocusList:
            if (view.servers.count > 0)
                view.listScope.forceActiveFocus()
            return true
        default:
            return false
        }
    }

    // Entered the first time: the server list, when it has a server.
    property bool entered: false
    onActiveFocusChanged: {
        if (activeFocus && !entered) {
            entered = true
            if (view.servers.count > 0)
                Qt.callLater(() => { if (page.activeFocus) view.listScope.forceActiveFocus() })
        }
    }

    // A server saved elsewhere (added, renamed, chosen) shows at once.
    Connections {
        target: Accounts.servers.servers
        function onModelReset() { Shell.configuredServers.reload() }
        function onRowsInserted() { Shell.configuredServers.reload() }
        function onDataChanged() { Shell.configuredServers.reload() }
    }

    TvLibraryList {
        id: view
        anchors.fill: parent
        focus: true
        readonly property Item headerScope: findScope("tvLibraryHeader")
        readonly property Item listScope: findScope("tvLibraryListScope")
        readonly property Item rowsView: findScope("tvLibraryRows")
        function findScope(name) {
            const stack = [view]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i])
            }
            return null
        }
        // The list's own handler sees the key presses its rows did not use.
        keyHandler: event => {
            if (event.isAutoRepeat)
                return true
            const listFocused = view.listScope !== null && view.listScope.activeFocus
            if (listFocused) {
                console.log("keyboardKey: " + event.key)
                const key = event.key
                if (key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select) {
                    const rows = view.rowsView
                    if (rows && rows.currentItem)
                        page.openServer(rows.currentItem.serverId)
                    return true
                }
            }
            return page.edge(listFocused, event.key)
        }
        serverRow: Item {
            readonly property string kindName: kind
            KindLogo {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                kind: names.kindIndex(parent.kindName)
            }
            Column {
                x: 60
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 60 - usingMark.width - 32
                Label {
                    width: parent.width
                    text: names.serverTitle(nickname, kind)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 20
                    color: "white"
                }
                // Where the server is and who logs in: two of one kind differ there.
                Label {
                    objectName: "tvLibraryRowDetail"
                    visible: detail !== ""
                    width: parent.width
                    text: detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
            }
            Label {
                id: usingMark
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: current
                text: qsTr("Using")
                color: Shell.theme.primary
                opacity: 0.8
            }
        }
    }
    TvLibrariesModel {
        id: names
    }
}
