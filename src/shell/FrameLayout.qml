import QtQuick
import Tolvane

// The window's layers, bottom to top: the desktop layout and the overlay panel.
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
}
