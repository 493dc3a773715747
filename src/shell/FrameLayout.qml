import QtQuick
import Tolvane

// The window's layers, bottom to top: the desktop layout, the connect page,
// the overlay panel and the dialog routes.
Item {
    id: layout

    onWidthChanged: Shell.frame.screenLayout.reportSize(width, height)
    onHeightChanged: Shell.frame.screenLayout.reportSize(width, height)

    DesktopLayout {
        id: desktop
        anchors.fill: parent
    }

    // Over the frame while the frame asks for it; a new page each time. The
    // only connect page: a second one would take the keyboard focus from it.
    // Named by its address, so that the page and its parts are compiled only
    // when it is first asked for, not with the frame.
    Loader {
        objectName: "connectPageLoader"
        anchors.fill: parent
        active: !!Accounts.loginModel
        source: "qrc:/Tolvane/ConnectPage.qml"
        onLoaded: item.model = Qt.binding(() => Accounts.loginModel)
        // Gone, it leaves the focus nowhere: the page in front takes it, unless
        // a panel or dialog over the frame has it.
        onActiveChanged: if (!active) Qt.callLater(layout.focusFrontPageIfLost)
    }

    function focusFrontPageIfLost() {
        for (let item = layout.Window.activeFocusItem; item; item = item.parent) {
            if (item === desktop || item.objectName === "overlayPanel" || item.objectName === "dialogRouteLayer")
                return
        }
        desktop.focusFrontPage()
    }

    // Panels and dialogs lie over the connect page too. The first frame shows
    // neither, so they are made once it is drawn; the z values keep their
    // order. Made straight into this item, not in a Loader: a Loader is a
    // focus scope and would keep the keyboard from their views.
    Instantiator {
        active: Shell.firstFrameShown
        delegate: OverlayPanel {
            parent: layout
            z: 1
            objectName: "overlayPanel"
            anchors.fill: parent
            model: Shell.frame.overlayPanel
        }
    }

    Instantiator {
        active: Shell.firstFrameShown
        delegate: DialogRouteLayer {
            parent: layout
            z: 2
            objectName: "dialogRouteLayer"
            anchors.fill: parent
        }
    }
}
