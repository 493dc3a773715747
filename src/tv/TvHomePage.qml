import QtQuick
import QtQuick.Controls
import Tolvane

// The page of "/" in TV mode: five tabs under a tab bar that lies over them,
// walked with the remote's arrows. Back in a tab goes to the tab bar; Back at
// the tab bar asks whether to exit or to play on in the background.
FocusScope {
    id: page
    objectName: "tvHomePage"

    property string routeTitle: ""
    // Every tab's content starts below the tab bar lying over it.
    readonly property real tabBarHeight: tabBarArea.height

    focus: true

    TvHomeModel {
        id: home
        objectName: "tvHomeModel"
        services: Tv
        onFocusTabBarRequested: tabBar.forceActiveFocus()
        onFocusTabRequested: index => tabView.scopes[index].forceActiveFocus()
    }

    function focusTvKeyTarget(qtKey) {
        home.keyTarget(qtKey)
    }

    // The bar takes the focus first, unless a page or the connect page went
    // over the home meanwhile: it is the home's choice then, taken when the
    // home is in front again.
    Component.onCompleted: Qt.callLater(() => {
        const covered = Shell.frame.serverPresence.showConnectPage
        if (!covered && (page.StackView.view === null || page.StackView.status === StackView.Active))
            tabBar.forceActiveFocus()
    })

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
    }

    Item {
        id: tabView
        objectName: "tvTabView"
        anchors.fill: parent
        clip: true

        readonly property var scopes: [playingScope, discoverScope, librariesScope, searchScope, settingsScope]
        property real offset: home.currentIndex * width
        Behavior on offset {
            NumberAnimation {
                duration: 300
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.25, 0.1, 0.25, 1.0, 1, 1]
            }
        }
        function fractionShown(index) {
            return width > 0 ? Math.max(0, 1 - Math.abs(index * width - offset) / width) : 0
        }

        TvTabScope {
            id: playingScope
            tabIndex: 0
            TvNowPlayingPage {
                anchors.fill: parent
                isTab: true
                active: home.currentIndex === 0
                topInset: page.tabBarHeight
                onControlsShownOrHidden: hidden => home.playingControlsHidden(hidden)
                onUp: tabBar.forceActiveFocus()
            }
        }
        TvTabScope {
            id: discoverScope
            tabIndex: 1
            TvDiscoverTab {
                anchors.fill: parent
                topPadding: page.tabBarHeight
                visibleFraction: tabView.fractionShown(1)
                onKey: qtKey => page.focusTvKeyTarget(qtKey)
            }
        }
        TvTabScope {
            id: librariesScope
            tabIndex: 2
            TvLibrariesTab {
                anchors.fill: parent
                topPadding: page.tabBarHeight
                onKey: qtKey => page.focusTvKeyTarget(qtKey)
            }
        }
        TvTabScope {
            id: searchScope
            tabIndex: 3
            TvSearchPage {
                anchors.fill: parent
                topPadding: page.tabBarHeight
                onKey: qtKey => page.focusTvKeyTarget(qtKey)
            }
        }
        TvTabScope {
            id: settingsScope
            tabIndex: 4
            // Not kept: made anew each time the tab is selected.
            Loader {
                anchors.fill: parent
                active: home.currentIndex === 4
                focus: true
                sourceComponent: TvSettingsTab {
                    focus: true
                    topPadding: page.tabBarHeight
                    onKey: qtKey => page.focusTvKeyTarget(qtKey)
                }
            }
        }
    }

    Item {
        id: tabBarArea
        objectName: "tvTabBarArea"
        width: parent.width
        height: tabBar.implicitHeight
        y: home.hideTabBar ? -height : 0
        Behavior on y { NumberAnimation { duration: 200 } }

        TvTabBar {
            id: tabBar
            anchors.fill: parent
            focus: true
            home: home
        }
        TvLoadingIndicator {
            anchors.fill: parent
        }
    }

    // One tab's place in the tab view; entering it without a history focuses
    // its content. Tab goes round inside it.
    component TvTabScope: FocusScope {
        id: scope
        property int tabIndex: 0
        objectName: "tvTabScope" + tabIndex
        x: tabIndex * tabView.width - tabView.offset
        width: tabView.width
        height: tabView.height
        onActiveFocusChanged: {
            if (!activeFocus)
                return
            TvKeys.enterScope(scope)
            // A tab whose remembered control cannot take the focus now (the
            // Playing tab's play button before the song is ready) still shows
            // one focused control.
            Qt.callLater(() => {
                if (scope.activeFocus && !TvKeys.focusOnAControl(scope))
                    TvKeys.cycleFocus(scope, true)
            })
        }
        Keys.onTabPressed: event => { event.accepted = TvKeys.cycleFocus(scope, true) }
        Keys.onBacktabPressed: event => { event.accepted = TvKeys.cycleFocus(scope, false) }
    }
}
