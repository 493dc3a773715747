import QtQuick
import QtQuick.Controls
import Tolvane

// The application's menus inside the window: the application menu, Play
// Control, Window and Help. Labels are rebuilt whenever the model bumps.
MenuBar {
    id: bar

    property var hostWindow: null
    readonly property MenuBarModel labels: Shell.menus
    readonly property int revision: labels.revision + Shell.frame.revision

    function t(id) {
        return bar.revision >= 0 ? bar.labels.text(id) : ""
    }

    Menu {
        objectName: "appMenu"
        title: bar.t("app")
        Action {
            text: bar.t("about")
            onTriggered: Shell.router.push("/settings/about")
        }
        MenuSeparator {}
        Action {
            text: bar.t("hide")
            onTriggered: bar.hostWindow.hide()
        }
        MenuSeparator {}
        Action {
            objectName: "quitAction"
            text: bar.t("quit")
            shortcut: StandardKey.Quit
            onTriggered: bar.labels.quit()
        }
    }

    Menu {
        objectName: "playControlMenu"
        title: bar.t("playControl")
        Action {
            text: bar.t("playPause")
            shortcut: "Space"
            onTriggered: bar.labels.playPause()
        }
        Action {
            text: bar.t("previous")
            shortcut: "Ctrl+Left"
            onTriggered: bar.labels.previous()
        }
        Action {
            text: bar.t("next")
            shortcut: "Ctrl+Right"
            onTriggered: bar.labels.next()
        }
        Action {
            text: bar.t("volumeUp")
            shortcut: "Ctrl+Up"
            onTriggered: bar.labels.volumeUp()
        }
        Action {
            text: bar.t("volumeDown")
            shortcut: "Ctrl+Down"
            onTriggered: bar.labels.volumeDown()
        }
        Action {
            text: bar.t("like")
            shortcut: "Ctrl+L"
            onTriggered: bar.labels.likeSong()
        }
        Menu {
            title: bar.t("playMode")
            Action {
                text: bar.revision >= 0 ? bar.labels.playModeLabels()[0] : ""
                onTriggered: bar.labels.choosePlayMode(0)
            }
            Action {
                text: bar.revision >= 0 ? bar.labels.playModeLabels()[1] : ""
                onTriggered: bar.labels.choosePlayMode(1)
            }
            Action {
                text: bar.revision >= 0 ? bar.labels.playModeLabels()[2] : ""
                onTriggered: bar.labels.choosePlayMode(2)
            }
        }
        Menu {
            title: bar.t("keepScreen")
            Action {
                text: bar.revision >= 0 ? bar.labels.keepScreenLabels()[0] : ""
                onTriggered: bar.labels.chooseKeepScreen(true)
            }
            Action {
                text: bar.revision >= 0 ? bar.labels.keepScreenLabels()[1] : ""
                onTriggered: bar.labels.chooseKeepScreen(false)
            }
        }
    }

    Menu {
        objectName: "windowMenu"
        title: bar.t("window")
        Action {
            text: bar.t("minimise")
            onTriggered: bar.hostWindow.showMinimized()
        }
        Action {
            text: bar.t("zoom")
            onTriggered: bar.hostWindow.visibility === Window.Maximized ? bar.hostWindow.showNormal() : bar.hostWindow.showMaximized()
        }
        MenuSeparator {}
        Action {
            text: bar.t("fullScreen")
            onTriggered: bar.hostWindow.visibility === Window.FullScreen ? bar.hostWindow.showNormal() : bar.hostWindow.showFullScreen()
        }
    }

    Menu {
        objectName: "helpMenu"
        title: bar.t("help")
        Action {
            text: bar.t("faq")
            onTriggered: Shell.openLink(Shell.helpAddress("faq"))
        }
        Action {
            text: bar.t("website")
            onTriggered: Shell.openLink(Shell.helpAddress("website"))
        }
        Action {
            text: bar.t("feedback")
            onTriggered: Shell.openLink(Shell.helpAddress("feedback"))
        }
    }
}
