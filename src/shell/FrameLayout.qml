import QtQuick
import Tolvane

// The window's layers, bottom to top: the desktop layout, the overlay panel,
// the dialog routes, and the connect page over all of them.
Item {
    id: layout

    onWidthChanged: Shell.frame.screenLayout.reportSize(width, height)
    onHeightChanged: Shell.frame.screenLayout.reportSize(width, height)

    DesktopLayout {
        anchors.fill: parent
    }

    OverlayPanel {
        objectName: "overlayPanel"
        anchors.fill: parent
        model: Shell.frame.overlayPanel
    }

    DialogRouteLayer {
        objectName: "dialogRouteLayer"
        anchors.fill: parent
    }

    // Over everything while the frame asks for it; a new page each time.
    Loader {
        objectName: "connectPageLoader"
        anchors.fill: parent
        active: !!Accounts.loginModel
        sourceComponent: ConnectPage {
            model: Accounts.loginModel
        }
    }
}
