import QtQuick
import Tolvane

// The window's layers, bottom to top: the desktop layout, the connect page,
// the overlay panel and the dialog routes.
Item {
    id: layout

    onWidthChanged: Shell.frame.screenLayout.reportSize(width, height)
    onHeightChanged: Shell.frame.screenLayout.reportSize(width, height)

    DesktopLayout {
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
