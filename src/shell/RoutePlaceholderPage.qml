import QtQuick
import QtQuick.Controls
import Tolvane

// Stands in for a page that is not built yet: the route's title in a page frame.
PageFrame {
    id: page

    property string routeTitle: ""

    title: routeTitle

    Label {
        objectName: "routeTitle"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        text: page.routeTitle
        color: Shell.theme.onSurfaceVariant
        font.pixelSize: Math.round(22 * Shell.theme.textScale)
        elide: Text.ElideRight
    }
}
