import QtQuick
import Tolvane

// The window's layout: the page area under the overlay panel.
Item {
    id: layout

    onWidthChanged: Shell.frame.screenLayout.reportSize(width, height)
    onHeightChanged: Shell.frame.screenLayout.reportSize(width, height)

    PageStack {
        id: pages
        objectName: "pageStack"
        anchors.fill: parent
    }

    OverlayPanel {
        objectName: "overlayPanel"
        anchors.fill: parent
        model: Shell.frame.overlayPanel
    }
}
