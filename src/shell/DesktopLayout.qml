import QtQuick
import QtQuick.Controls
import Tolvane

// The desktop frame: the custom background (blurred as the theme settings
// say), the sidebar with the page area, the control bar along the bottom once
// a queue exists, and the now-playing panel over all of them. In TV mode the
// pages fill the whole window: the TV pages bring their own bars.
Item {
    id: desktop
    clip: true

    readonly property bool tvForm: Shell.tvMode
    readonly property int sidebarWidth: tvForm ? 0 : 200

    FilteredImage {
        id: customBackground
        objectName: "customBackground"
        x: desktop.sidebarWidth
        width: parent.width - desktop.sidebarWidth
        height: parent.height
        visible: source != "" && Shell.drawsCustomBackground
        source: Shell.customBackgroundImage
        blur: Shell.customBackgroundBlur
        // Decoded no larger than the screen it can cover, not at a camera
        // photo's full size of a few hundred MiB.
        sourceSize: Qt.size(Screen.width * Screen.devicePixelRatio, Screen.height * Screen.devicePixelRatio)
    }

    Sidebar {
        id: sidebar
        objectName: "sidebar"
        visible: !desktop.tvForm
        width: desktop.sidebarWidth
        height: parent.height
    }

    Item {
        id: pageArea
        objectName: "pageArea"
        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        PageStack {
            id: pageStack
            objectName: "pageStack"
            anchors.fill: parent
        }
    }

    CoverColorBackdrop {
        objectName: "controlBar"
        inDesktopFrame: true
        frostSources: [customBackground, sidebar, pageArea]
        anchors.bottom: parent.bottom
        width: parent.width
        // Pinned to the window always: with nothing queued it shows its idle title.
        visible: !desktop.tvForm
    }

    // The desktop's own: in TV mode the now-playing page is a TV page. The
    // first frame does not show it: it is made once that frame is drawn, so
    // the start does not wait on it and the first song finds it ready.
    Item {
        id: panelHolder
        anchors.fill: parent
        visible: !desktop.tvForm
        Instantiator {
            active: Shell.firstFrameShown
            delegate: NowPlayingPanel {
                parent: panelHolder
                objectName: "nowPlayingPanel"
                anchors.fill: parent
            }
        }
    }

    // The page in front takes the keyboard focus (the connect page that lay
    // over it has gone).
    function focusFrontPage() {
        const page = pageStack.currentItem
        if (page)
            page.forceActiveFocus()
    }
}
