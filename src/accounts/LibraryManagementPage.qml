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
        { label: Texts.pick("Library List", "资料库列表"), icon: "☰",
          action: () => Shell.router.pushNamed("libraryListSettings") },
        { label: Texts.pick("Add", "添加"), icon: "+", action: () => Accounts.servers.openConnectPage() }
    ]

    ServerSettingsSection {
        objectName: "countsSection"
        header: page.model.countsHeader
        showsRefresh: !Shell.tvMode
        loading: page.model.loading
        onRefresh: page.model.refresh()

        ServerSettingsRow { objectName: "songsRow"; title: Texts.pick("Songs", "歌曲"); value: page.model.songCount }
        ServerSettingsRow { objectName: "albumsRow"; title: Texts.pick("Albums", "专辑"); value: page.model.albumCount }
        ServerSettingsRow { objectName: "artistsRow"; title: Texts.pick("Artists", "歌手"); value: page.model.artistCount }
        ServerSettingsRow {
            objectName: "playlistsRow"
            title: Texts.pick("Playlists", "歌单")
            value: page.model.playlistCount
        }
    }
    ServerSettingsSection {
        visible: page.model.hasServer && !page.model.isCurrent
        ServerSettingsRow {
            objectName: "useThisLibraryRow"
            title: Texts.pick("Use This Library", "使用此资料库")
            titleColor: Shell.theme.primary
            onClicked: page.model.useThisLibrary()
        }
    }

    ServerSettingsSection {
        header: Texts.pick("User Settings", "用户设置")
        ServerSettingsRow {
            objectName: "usernameRow"
            title: Texts.pick("Username", "用户名")
            value: page.model.username
            onClicked: page.model.copyUsername()
        }
        ServerSettingsRow {
            objectName: "passwordRow"
            title: Texts.pick("Password", "密码")
            value: "›"
            onClicked: Shell.router.pushNamed("libraryPasswordSettings", { id: page.model.serverId })
        }
    }

    ServerSettingsSection {
        header: Texts.pick("Library Management", "资料库管理")
        ServerSettingsRow {
            objectName: "syncNowRow"
            visible: page.model.showsSyncNow
            enabled: page.model.syncEnabled
            title: Texts.pick("Sync Now", "立即同步")
            onClicked: page.model.syncNow()
        }
        ServerSettingsRow {
            objectName: "directModeRow"
            enabled: page.model.hasServer
            isSwitch: true
            switchOn: page.model.directMode
            title: Texts.pick("Direct Mode", "直连模式")
            onSwitched: on => page.model.setDirectMode(on)
        }
        ServerSettingsRow {
            id: sectionRow
            objectName: "sectionRow"
            visible: page.model.showsSection
            title: Texts.pick("Current Section", "当前分区")
            value: page.model.sectionTitle + " ▾"
            onClicked: sectionMenu.popup(sectionRow, sectionRow.width - sectionMenu.width, sectionRow.height)

            Menu {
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
            title: Texts.pick("Alias", "别名")
            value: page.model.alias
            onClicked: Shell.router.pushNamed("libraryNicknameSettings", { id: page.model.serverId })
        }
        ServerSettingsRow {
            objectName: "serverUrlsRow"
            title: Texts.pick("Server URLs", "连接线路")
            value: page.model.serverUrl
            valueLines: 2
            onClicked: {
                if (Shell.tvMode)
                    Shell.toasts.showWarningToast(Texts.pick("Temporarily Unavailable", "暂不可用"))
                else
                    Shell.router.push("settings/libraries/hosts", page.model)
            }
        }
        ServerSettingsRow {
            objectName: "deleteLibraryRow"
            enabled: page.model.hasServer
            title: Texts.pick("Delete Library", "删除资料库")
            titleColor: page.dangerColor
            onClicked: page.model.deleteLibrary()
        }
    }
}
