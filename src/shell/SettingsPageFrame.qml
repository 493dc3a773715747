import QtQuick
import QtQuick.Controls
import Tolvane

// The frame of every settings page: a page frame around the page's settings
// sections, with room kept for the control bar at the end. In TV mode an
// illustration column (the graphic, at most 400 x 400, and a side view) can
// stand before the list.
Item {
    id: settings
    objectName: "settingsPageFrame"

    property string title: ""
    // An image file or resource; drawn as a white silhouette with `tintGraphic`.
    property url tvGraphic: ""
    property bool tintGraphic: false
    property Item tvSideView: null
    property list<Item> tvActions
    property var desktopActions: []
    property var backAction: null
    property Component titleIcon: null
    default property alias sections: sectionColumn.data
    readonly property bool tvForm: Shell.tvMode
    // The look the sections take: the TV platform's or the iOS-like one.
    readonly property string listStyle: tvForm ? "tv" : "ios"
    readonly property bool landscape: Shell.frame.screenLayout.landscape
    readonly property real bottomPadding: Format.controlBarPadding(0, 0)
    readonly property bool hasIllustration: tvForm && (tvGraphic.toString() !== "" || tvSideView !== null)

    PageFrame {
        anchors.fill: parent
        title: settings.title
        tvActions: settings.tvActions
        desktopActions: settings.desktopActions
        backAction: settings.backAction
        titleIcon: settings.titleIcon

        Row {
            id: row
            anchors.fill: parent

            Item {
                id: illustration
                objectName: "settingsIllustration"
                visible: settings.hasIllustration
                width: visible ? row.width / 2 : 0
                height: row.height

                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 16

                    FilteredImage {
                        objectName: "settingsGraphic"
                        visible: settings.tvGraphic.toString() !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(400, illustration.width)
                        height: Math.min(400, Math.max(0, illustration.height - sideHolder.height - 16))
                        source: settings.tvGraphic
                        silhouette: settings.tintGraphic
                        contain: true
                    }
                    Item {
                        id: sideHolder
                        width: parent.width
                        height: settings.tvSideView ? settings.tvSideView.height : 0
                        children: settings.tvSideView ? [settings.tvSideView] : []
                    }
                }
            }

            Flickable {
                objectName: "settingsList"
                width: row.width - illustration.width
                height: row.height
                clip: true
                contentHeight: sectionColumn.height + settings.bottomPadding
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: sectionColumn
                    objectName: "settingsSections"
                    width: parent.width
                    spacing: settings.tvForm ? 24 : 16
                    topPadding: 16
                }
            }
        }
    }
}
