import QtQuick
import QtQuick.Controls
import Tolvane

// Every artist of the library as a list or a grid of round portraits, with the
// search field, the filter (or the Starred switch) and the letter index.
PageFrame {
    id: page

    property string routeTitle: ""

    title: qsTr("Artists")
    desktopActions: [{
        label: pageModel.grid ? "ListView" : "GridView",
        icon: pageModel.grid ? "\u2630" : "\u25A6",
        action: () => pageModel.toggleGrid()
    }]

    ArtistsPageModel {
        id: pageModel
        browse: Browse
    }

    ChoiceMenu {
        id: filterMenu
        objectName: "artistFilterMenu"
        entries: pageModel.filterMenu
        onChosen: key => pageModel.chooseFilter(key)
    }

    readonly property Flickable view: pageModel.grid ? grid : list

    // The list rows in view, reported whenever they change.
    function reportShown() {
        if (pageModel.grid || list.count === 0)
            return
        const first = list.indexAt(10, list.contentY + list.headerItem.height)
        const top = first < 0 ? 0 : first
        let last = list.indexAt(10, list.contentY + list.height - 1)
        if (last < 0)
            last = list.count - 1
        pageModel.rowsShown(top, last)
    }

    // The artist lands 60 px below the top, as far as the list can scroll.
    function jumpTo(index) {
        const flick = page.view
        flick.positionViewAtIndex(index, pageModel.grid ? GridView.Beginning : ListView.Beginning)
        const item = flick.itemAtIndex(index)
        const top = item ? item.y : flick.contentY
        const last = flick.originY + flick.contentHeight - flick.height
        flick.contentY = Math.max(flick.originY, Math.min(top - 60, last))
    }

    Component {
        id: headerComponent
        Item {
            width: page.width - 32 - 24
            height: pageModel.showHeader ? 38 + 16 : 16
            Row {
                visible: pageModel.showHeader
                y: 8
                width: parent.width
                height: 38
                spacing: 8
                BrowseSearchField {
                    objectName: "artistSearch"
                    width: parent.width - (control.visible ? control.width + 8 : 0)
                    placeholderText: qsTr("Search")
                    text: pageModel.searchText
                    onTextEdited: pageModel.searchText = text
                    onCleared: pageModel.clearSearch()
                }
                ToolButton {
                    id: control
                    objectName: "artistFilterButton"
                    visible: pageModel.headerControl !== ""
                    width: 38
                    height: 38
                    text: pageModel.headerControl === "starred" ? (pageModel.starredOn ? "\u2605" : "\u2606")
                        : (pageModel.filterChosen ? "\u25BC" : "\u25BD")
                    palette.buttonText: pageModel.filterChosen ? Shell.theme.primary : Shell.theme.onSurface
                    Accessible.name: pageModel.headerControl === "starred" ? qsTr("Starred")
                        : qsTr("Filter")
                    onClicked: {
                        if (pageModel.headerControl === "starred")
                            pageModel.toggleStarred()
                        else
                            filterMenu.popup(control, 0, control.height)
                    }
                }
            }
        }
    }
    Component {
        id: footerComponent
        ListStatusFooter {
            width: page.width - 32 - 24
            list: pageModel.artists
            padForControlBar: true
        }
    }

    ListView {
        id: list
        objectName: "artistList"
        visible: !pageModel.grid
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 24
        clip: true
        model: pageModel.grid ? null : pageModel.artists
        boundsBehavior: Flickable.StopAtBounds
        header: headerComponent
        footer: footerComponent
        Accessible.role: Accessible.List
        Accessible.name: page.title
        onContentYChanged: page.reportShown()
        onCountChanged: Qt.callLater(page.reportShown)
        onHeightChanged: page.reportShown()

        delegate: Item {
            id: row
            required property int index
            required property string itemId
            required property string name
            required property string imageUrl
            required property string subtitle
            required property bool duplicates
            objectName: "artistListRow"
            width: ListView.view.width
            height: 60
            Accessible.role: Accessible.Button
            Accessible.name: row.name

            ArtistPortrait {
                id: portrait
                anchors.verticalCenter: parent.verticalCenter
                size: 40
                itemId: row.itemId
                coverArtId: row.imageUrl
                name: row.name
                letterPlaceholder: true
            }
            Column {
                anchors.left: portrait.right
                anchors.leftMargin: 12
                anchors.right: mark.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    width: parent.width
                    text: row.name
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: Shell.theme.onSurface
                }
                Label {
                    width: parent.width
                    text: row.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    color: Shell.theme.onSurfaceVariant
                }
            }
            Label {
                id: mark
                objectName: "duplicateMark"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.duplicates
                text: "\u26A0"
                color: "#FF9800"
                Accessible.name: qsTr("Duplicate songs")
            }
            TapHandler {
                onTapped: pageModel.openArtist(row.index, portrait.loadedFile, Shell.theme.dark)
                onLongPressed: pageModel.copyName(row.index)
            }
        }
    }

    GridView {
        id: grid
        objectName: "artistGrid"
        visible: pageModel.grid
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 24
        readonly property real available: page.width - 24
        readonly property int columns: Math.max(1, Math.floor((available - 32) / 108))
        readonly property real tileWidth: (available - 32 - 16 * (columns - 1)) / columns
        cellWidth: tileWidth + 16
        cellHeight: tileWidth + 44 + 8
        clip: true
        model: pageModel.grid ? pageModel.artists : null
        boundsBehavior: Flickable.StopAtBounds
        header: headerComponent
        footer: footerComponent
        Accessible.role: Accessible.List
        Accessible.name: page.title

        delegate: Item {
            id: tile
            required property int index
            required property string itemId
            required property string name
            required property string imageUrl
            objectName: "artistTile"
            width: grid.cellWidth
            height: grid.cellHeight
            Accessible.role: Accessible.Button
            Accessible.name: tile.name
            Column {
                width: grid.tileWidth
                spacing: 6
                ArtistPortrait {
                    id: tilePortrait
                    size: grid.tileWidth
                    itemId: tile.itemId
                    coverArtId: tile.imageUrl
                    name: tile.name
                    letterPlaceholder: true
                }
                Label {
                    width: parent.width
                    text: tile.name
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Shell.theme.onSurface
                }
            }
            TapHandler {
                onTapped: pageModel.openArtist(tile.index, tilePortrait.loadedFile, Shell.theme.dark)
            }
        }
    }

    LetterIndexBar {
        id: indexBar
        objectName: "artistIndexBar"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        slotHeight: Math.min(20, (page.height - 80) / Math.max(1, model.count))
        model: pageModel.letterIndex
        anchorItem: page
        onLetter: (index, position) => {
            bubble.letter = pageModel.letterIndex.letterAt(index)
            bubble.y = position.y - bubble.height / 2
            bubble.visible = true
            page.jumpTo(pageModel.indexOfLetter(bubble.letter))
        }
        onRelease: bubble.visible = false
    }

    Rectangle {
        id: bubble
        objectName: "letterBubble"
        property string letter: ""
        visible: false
        width: 80
        height: 80
        radius: 5
        color: "#FF9E9E9E"
        anchors.right: parent.right
        anchors.rightMargin: 28
        Label {
            anchors.centerIn: parent
            text: bubble.letter
            color: "white"
            font.pixelSize: 36
            font.bold: true
        }
    }
}
