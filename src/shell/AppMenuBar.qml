import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvane

// The application's menus inside the window: the application menu, Play
// Control, Window and Help. The marks of the play-mode and keep-screen-on
// entries follow the model.
// A menu's items are made the first time it opens: building them all took a
// good part of the first frame. The actions live on the bar itself, so their
// shortcuts work while every menu is still closed and empty.
MenuBar {
    id: bar

    property var hostWindow: null
    readonly property MenuBarModel labels: Shell.menus

    function t(id) {
        return bar.labels.text(id)
    }

    // Fills the menu once; null stands for a separator. An item made with the
    // menu, which is no item, as its parent would lie outside the scene.
    function fill(menu, parts) {
        if (menu.count > 0)
            return
        for (const part of parts) {
            if (part === null)
                menu.addItem(separator.createObject(menu.contentItem))
            else if (part instanceof Menu)
                menu.addMenu(part)
            else
                menu.addAction(part)
        }
    }

    // The bar takes a menu that closes with the pointer resting on its title
    // (Escape, an entry chosen by key) for still open, and would spend the
    // next click on the title closing it. Told through the title now, it
    // settles as after a click that closed the menu. A menu the title's own
    // click closes is left to the bar.
    function menuHiding(menu) {
        for (let i = 0; i < bar.count; ++i) {
            const title = bar.itemAt(i)
            if (title && title.menu === menu && title.highlighted && title.hovered && !title.releasing)
                Qt.callLater(() => title.triggered())
        }
    }

    delegate: MenuBarItem {
        id: title
        // True while the bar handles a release on this title.
        property bool releasing: false
        onReleased: {
            title.releasing = true
            Qt.callLater(() => title.releasing = false)
        }
    }

    property Component separator: Component {
        MenuSeparator {}
    }

    property Action aboutAction: Action {
        text: bar.t("about")
        onTriggered: Shell.router.push("/settings/about")
    }
    property Action hideAction: Action {
        text: bar.t("hide")
        onTriggered: bar.hostWindow.hide()
    }
    property Action quitAction: Action {
        objectName: "quitAction"
        text: bar.t("quit")
        shortcut: StandardKey.Quit
        onTriggered: bar.labels.quit()
    }

    property Action playPauseAction: Action {
        text: bar.t("playPause")
        shortcut: "Space"
        onTriggered: bar.labels.playPause()
    }
    property Action previousAction: Action {
        text: bar.t("previous")
        shortcut: "Ctrl+Left"
        onTriggered: bar.labels.previous()
    }
    property Action nextAction: Action {
        text: bar.t("next")
        shortcut: "Ctrl+Right"
        onTriggered: bar.labels.next()
    }
    property Action volumeUpAction: Action {
        text: bar.t("volumeUp")
        shortcut: "Ctrl+Up"
        onTriggered: bar.labels.volumeUp()
    }
    property Action volumeDownAction: Action {
        text: bar.t("volumeDown")
        shortcut: "Ctrl+Down"
        onTriggered: bar.labels.volumeDown()
    }
    property Action likeAction: Action {
        text: bar.t("like")
        shortcut: "Ctrl+L"
        onTriggered: bar.labels.likeSong()
    }

    property Action minimiseAction: Action {
        text: bar.t("minimise")
        onTriggered: bar.hostWindow.showMinimized()
    }
    property Action zoomAction: Action {
        text: bar.t("zoom")
        onTriggered: bar.hostWindow.visibility === Window.Maximized ? bar.hostWindow.showNormal() : bar.hostWindow.showMaximized()
    }
    property Action fullScreenAction: Action {
        text: bar.t("fullScreen")
        onTriggered: bar.hostWindow.visibility === Window.FullScreen ? bar.hostWindow.showNormal() : bar.hostWindow.showFullScreen()
    }

    property Action faqAction: Action {
        text: bar.t("faq")
        onTriggered: Shell.openLink(Shell.helpAddress("faq"))
    }
    property Action websiteAction: Action {
        text: bar.t("website")
        onTriggered: Shell.openLink(Shell.helpAddress("website"))
    }
    property Action feedbackAction: Action {
        text: bar.t("feedback")
        onTriggered: Shell.openLink(Shell.helpAddress("feedback"))
    }

    AppMenu {
        id: appMenu
        objectName: "appMenu"
        onAboutToHide: bar.menuHiding(appMenu)
        title: bar.t("app")
        onAboutToShow: bar.fill(appMenu, [bar.aboutAction, null, bar.hideAction, null, bar.quitAction])
    }

    // An item that also shows its key, as desktop menus do.
    property Component itemWithKeys: Component {
        MenuItem {
            id: entry
            readonly property string keys: entry.action && typeof entry.action.shortcut === "string" ? entry.action.shortcut : ""
            contentItem: Item {
                implicitWidth: name.implicitWidth + (entry.keys.length > 0 ? 40 + keyLabel.implicitWidth : 0)
                implicitHeight: Math.max(name.implicitHeight, keyLabel.implicitHeight)
                Label {
                    id: name
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    font: entry.font
                    color: entry.enabled ? entry.Material.foreground : entry.Material.hintTextColor
                }
                Label {
                    id: keyLabel
                    objectName: "menuKeys"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.keys
                    font: entry.font
                    color: entry.Material.secondaryTextColor
                }
            }
        }
    }

    AppMenu {
        id: playControlMenu
        objectName: "playControlMenu"
        onAboutToHide: bar.menuHiding(playControlMenu)
        title: bar.t("playControl")
        width: Math.round(280 * Shell.theme.textScale)
        delegate: bar.itemWithKeys
        // Its two submenus are made with its items, on the first open.
        onAboutToShow: {
            if (playControlMenu.count > 0)
                return
            bar.fill(playControlMenu, [bar.playPauseAction, bar.previousAction, bar.nextAction, bar.volumeUpAction,
                                       bar.volumeDownAction, bar.likeAction, playModeMenuComponent.createObject(playControlMenu),
                                       keepScreenMenuComponent.createObject(playControlMenu)])
        }

        property Component playModeMenuComponent: AppMenu {
            id: playModeMenu
            title: bar.t("playMode")
            onAboutToShow: bar.fill(playModeMenu, [playMode0, playMode1, playMode2])

            property Action playMode0: Action {
                text: bar.labels.sequentialPlayLabel
                onTriggered: bar.labels.choosePlayMode(0)
            }
            property Action playMode1: Action {
                text: bar.labels.shufflePlayLabel
                onTriggered: bar.labels.choosePlayMode(1)
            }
            property Action playMode2: Action {
                text: bar.labels.singleLoopLabel
                onTriggered: bar.labels.choosePlayMode(2)
            }
        }
        property Component keepScreenMenuComponent: AppMenu {
            id: keepScreenMenu
            title: bar.t("keepScreen")
            onAboutToShow: bar.fill(keepScreenMenu, [keepOn, keepOff])

            property Action keepOn: Action {
                text: bar.labels.keepScreenAutoLabel
                onTriggered: bar.labels.chooseKeepScreen(true)
            }
            property Action keepOff: Action {
                text: bar.labels.keepScreenOffLabel
                onTriggered: bar.labels.chooseKeepScreen(false)
            }
        }
    }

    AppMenu {
        id: windowMenu
        objectName: "windowMenu"
        onAboutToHide: bar.menuHiding(windowMenu)
        title: bar.t("window")
        onAboutToShow: bar.fill(windowMenu, [bar.minimiseAction, bar.zoomAction, null, bar.fullScreenAction])
    }

    AppMenu {
        id: helpMenu
        objectName: "helpMenu"
        onAboutToHide: bar.menuHiding(helpMenu)
        title: bar.t("help")
        onAboutToShow: bar.fill(helpMenu, [bar.faqAction, bar.websiteAction, bar.feedbackAction])
    }
}
