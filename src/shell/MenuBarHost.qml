import QtQuick

// Hosts the application menu bar around its content. The desktops this
// program runs on have no global menu bar, so it shows the content alone.
Item {
    id: host

    default property alias content: holder.data
    readonly property string menuKey: "macos_menu_bar"

    Item {
        id: holder
        anchors.fill: parent
    }
}
