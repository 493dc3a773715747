import QtQuick
import QtQuick.Controls
import Tolvane

// A titled row of artist portraits that scrolls sideways; a tap tells the
// artist's index and the portrait file it loaded.
Column {
    id: row

    property ListModelBase artists: null
    property real rowHeight: 120
    signal opened(int index, url imageFile)

    spacing: 8
    visible: artists !== null && artists.count > 0

    Label {
        text: qsTr("Artists")
        font.bold: true
        font.pixelSize: 16
        color: Shell.theme.onSurface
    }
    ListView {
        objectName: "artistRow"
        width: parent.width
        height: row.rowHeight
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.artists
        ScrollBar.horizontal: ScrollBar {}
        delegate: Column {
            id: entry
            required property int index
            required property string itemId
            required property string name
            required property string imageUrl
            objectName: "artistEntry"
            width: 80
            spacing: 6
            Accessible.role: Accessible.Button
            Accessible.name: entry.name
            ArtistPortrait {
                id: portrait
                anchors.horizontalCenter: parent.horizontalCenter
                size: 70
                itemId: entry.itemId
                coverArtId: entry.imageUrl
                name: entry.name
            }
            Label {
                width: parent.width
                text: entry.name
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Shell.theme.onSurface
            }
            TapHandler {
                onTapped: row.opened(entry.index, portrait.loadedFile)
            }
        }
    }
}
