import QtQuick
import QtQuick.Controls
import Tolvane

// One server: its counts, its user, what it syncs and how, and its removal.
SettingsPageFrame {
    id: page
    objectName: "libraryManagementPage"

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property LibraryManagementModel model: LibraryManagementModel {
        management: Accounts.servers
        serverId: page.routeArguments && page.routeArguments.serverId ? String(page.routeArguments.serverId) : ""
    }
    readonly property color dangerColor: "#e53935"

    title: model.title
    titleIcon: page.model.kind >= 0 ? kindLogo : null

    Component {
        id: kindLogo
        KindLogo { objectName: "libraryKindLogo"; kind: page.model.kind; width: 30; height: 30 }
    }
    desktopActions: [
        { label: qsTr("Library List"), icon: "☰",
          action: () => Shell.router.pushNamed("libraryListSettings") },
        { label: qsTr("Add"), icon: "+", action: () => Accounts.servers.openConnectPage() }
    ]

    ServerSettingsSection {
        objectName: "countsSection"
        header: page.model.countsHeader
        showsRefresh: !Shell.tvMode
        loading: page.model.loading
        onRefresh: page.model.refresh()

        ServerSettingsRow { objectName: "songsRow"; title: qsTr("Songs"); value: page.model.songCount }
        ServerSettingsRow { objectName: "albumsRow"; title: qsTr("Albums"); value: page.model.albumCount }
        ServerSettingsRow { objectName: "artistsRow"; title: qsTr("Artists"); value: page.model.artistCount }
        ServerSettingsRow {
            objectName: "playlistsRow"
            title: qsTr("Playlists")
            value: page.model.playlistCount
        }
    }
    ServerSettingsSection {
        visible: page.model.hasServer && !page.model.isCurrent
        ServerSettingsRow {
            objectName: "useThisLibraryRow"
            title: qsTr("Use This Library")
            titleColor: Shell.theme.primary
            onClicked: page.model.useThisLibrary()
        }
    }

    ServerSettingsSection {
        header: qsTr("User Settings")
        ServerSettingsRow {
            objectName: "usernameRow"
            title: qsTr("Username")
            value: page.model.username
            onClicked: page.model.copyUsername()
        }
        ServerSettingsRow {
            objectName: "passwordRow"
            title: qsTr("Password")
            value: "›"
            onClicked: Shell.router.pushNamed("libraryPasswordSettings", { id: page.model.serverId })
        }
    }

    ServerSettingsSection {
        header: qsTr("Library Management")
        ServerSettingsRow {
            objectName: "syncNowRow"
            visible: page.model.showsSyncNow
            enabled: page.model.syncEnabled
            title: qsTr("Sync Now")
            onClicked: page.model.syncNow()
        }
        ServerSettingsRow {
            objectName: "directModeRow"
            enabled: page.model.hasServer
            isSwitch: true
            switchOn: page.model.directMode
            title: qsTr("Direct Mode")
            onSwitched: on => page.model.setDirectMode(on)
        }
        ServerSettingsRow {
            id: sectionRow
            objectName: "sectionRow"
            visible: page.model.showsSection
            title: qsTr("Current Section")
            value: page.model.sectionTitle + " ▾"
            onClicked: sectionMenu.popup(sectionRow, sectionRow.width - sectionMenu.width, sectionRow.height)

            AppMenu {
                id: sectionMenu
                objectName: "sectionMenu"
                Repeater {
                    model: page.model.sections
                    delegate: MenuItem {
                        required property string key
                        required property string title
                        text: title
                        checkable: true
                        checked: key === page.model.sectionKey
                        enabled: !checked
                        onTriggered: page.model.chooseSection(key)
                    }
                }
            }
        }
        ServerSettingsRow {
            objectName: "aliasRow"
            title: qsTr("Alias")
            value: page.model.alias
            onClicked: Shell.router.pushNamed("libraryNicknameSettings", { id: page.model.serverId })
        }
        ServerSettingsRow {
            objectName: "serverUrlsRow"
            title: qsTr("Server URLs")
            value: page.model.serverUrl
            valueLines: 2
            onClicked: {
                if (Shell.tvMode)
                    Shell.toasts.showWarningToast(qsTr("Temporarily Unavailable"))
                else
                    Shell.router.push("settings/libraries/hosts", page.model)
            }
        }
        ServerSettingsRow {
            objectName: "deleteLibraryRow"
            enabled: page.model.hasServer
            title: qsTr("Delete Library")
            titleColor: page.dangerColor
            onClicked: page.model.deleteLibrary()
        }
    }
}
