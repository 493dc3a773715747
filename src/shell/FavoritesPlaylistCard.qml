import QtQuick
import QtQuick.Controls
import Tolvane

// The targets of the add-to-playlist sheet: "Favorites", then the playlists.
// A tap hands the row to the model, which adds the sheet's songs there.
ListView {
    id: list

    // A PlaylistTargetsModel made by the sheet.
    property var targets: null
    property real bottomInset: 0

    objectName: "playlistTargets"
    model: targets
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    footer: Item {
        width: 1
        height: list.bottomInset
    }
    Component.onCompleted: Qt.callLater(() => { if (list.targets) list.targets.load() })

    delegate: ItemDelegate {
        id: entry
        required property int index
        required property string name
        required property string countText
        required property bool isFavorites

        objectName: "targetRow"
        width: ListView.view.width
        height: Math.max(64, column.implicitHeight + 16)
        onClicked: list.targets.choose(index)
        background: Rectangle {
            color: entry.down || entry.hovered || entry.visualFocus ? Qt.alpha(Shell.theme.onSurface, 0.08) : "transparent"
        }

        contentItem: Row {
            spacing: 0
            Label {
                objectName: "targetIcon"
                width: 56
                height: entry.height - entry.topPadding - entry.bottomPadding
                text: entry.isFavorites ? "\u2661" : "\u2630"
                font.pixelSize: 22
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Shell.theme.primary
            }
            Column {
                id: column
                width: entry.availableWidth - 56 - 16
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    objectName: "targetName"
                    width: parent.width
                    text: entry.name
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: Shell.theme.onSurface
                }
                Label {
                    objectName: "targetCount"
                    width: parent.width
                    text: entry.countText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Shell.theme.onSurfaceVariant
                }
            }
        }
    }
}
