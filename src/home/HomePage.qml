import QtQuick
import QtQuick.Controls
import Tolvane

// The first page after login: the search header and the sections of the home
// lists, ending with the quote line.
PageFrame {
    id: page
    property string routeTitle: ""
    objectName: "homePage"

    readonly property HomeViewModel home: Home.model

    title: qsTr("Suggestion")
    desktopActions: [{
        label: qsTr("Refresh"),
        icon: "\u27F3",
        action: page.home.isHomeLoading ? null : () => page.home.refreshHome()
    }]

    HomeSections {
        anchors.fill: parent
        home: page.home
    }
}
