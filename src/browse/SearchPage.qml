import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvane

// The artists, albums and songs of the library that match the keyword, or
// the search history while there is none.
PageFrame {
    id: page

    property string routeTitle: ""
    property searchRoute routeArguments

    title: qsTr("Search") + (pageModel.routeKeyword !== "" ? ": " + pageModel.routeKeyword : "")
    titleAccent: pageModel.routeKeyword

    SearchPageModel {
        id: pageModel
        browse: Browse
        lists: SongLists
        actions: Shell.songActions
        keyword: page.routeArguments.keyword
        selection.bar: selectionBar
    }

    // Shown by the control bar while songs are selected, which takes it into
    // its own place; it stays the page's and goes with it. Here it is never drawn.
    Item {
        visible: false
        SongSelectionBar {
            id: selectionBar
            visible: pageModel.selection.active
            selection: pageModel.selection
        }
    }

    ListView {
        id: list
        objectName: "searchResults"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        clip: true
        model: pageModel.songs
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: page.title

        // The rows above the songs grow as their answers come; until the user
        // scrolls, the page stays at its top.
        property bool userMoved: false
        onMovementStarted: userMoved = true

        header: Column {
            width: list.width
            spacing: 16
            onHeightChanged: if (!list.userMoved) Qt.callLater(list.positionViewAtBeginning)
            topPadding: 12
            bottomPadding: 8

            Column {
                objectName: "searchHistory"
                visible: pageModel.showHistory
                width: parent.width
                spacing: 8
                RowLayout {
                    width: parent.width
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Search History")
                        font.bold: true
                        font.pixelSize: 16
                        color: Shell.theme.onSurface
                    }
                    Button {
                        objectName: "clearHistory"
                        flat: true
                        text: qsTr("Clear")
                        onClicked: pageModel.clearHistory()
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: Browse.searchHistory
                        delegate: Rectangle {
                            id: chip
                            required property string entry
                            objectName: "historyChip"
                            height: 32
                            width: Math.min(chipText.implicitWidth + 24, parent.width)
                            radius: 16
                            color: Shell.theme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.06)
                            Accessible.role: Accessible.Button
                            Accessible.name: chip.entry
                            Label {
                                id: chipText
                                anchors.centerIn: parent
                                width: parent.width - 24
                                text: chip.entry
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                horizontalAlignment: Text.AlignHCenter
                                color: Shell.theme.onSurface
                            }
                            TapHandler {
                                onTapped: pageModel.searchHistoryEntry(chip.entry)
                                onLongPressed: pageModel.removeHistoryEntry(chip.entry)
                            }
                        }
                    }
                }
            }

            Item {
                objectName: "searchStatus"
                visible: pageModel.loading || (pageModel.searched && !pageModel.hasResult)
                width: parent.width
                height: 200
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: pageModel.loading
                    running: visible
                }
                Label {
                    objectName: "searchNoData"
                    anchors.centerIn: parent
                    visible: !pageModel.loading
                    text: qsTr("No Data")
                    color: Shell.theme.onSurfaceVariant
                }
            }

            ArtistRow {
                width: parent.width
                artists: pageModel.artists
                onOpened: (index, file) => pageModel.openArtist(index, file, Shell.theme.dark)
            }

            AlbumRow {
                width: parent.width
                albums: pageModel.albums
                onOpened: index => pageModel.openAlbum(index)
            }

            Column {
                visible: pageModel.songs !== null && pageModel.songs.count > 0
                width: parent.width
                RowLayout {
                    width: parent.width
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Songs")
                        font.bold: true
                        font.pixelSize: 16
                        color: Shell.theme.onSurface
                    }
                    Button {
                        objectName: "searchMultiSelect"
                        flat: true
                        text: pageModel.selection.active ? qsTr("Finished") : qsTr("Multi Select")
                        onClicked: {
                            list.forceActiveFocus()
                            pageModel.selection.toggle()
                        }
                    }
                }
                Button {
                    visible: pageModel.selection.active
                    flat: true
                    text: (pageModel.selection.allSelected ? "\u2611 " : "\u2610 ") + qsTr("Select All")
                    onClicked: pageModel.selection.selectAll()
                }
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property string title
            required property string subtitle
            required property string labels
            required property bool unknownDuration
            required property bool starMark
            required property bool cachedMark
            required property string discBadge
            required property string titleTone
            required property string numberTone
            required property bool current
            required property bool playing
            required property bool available
            required property bool selected

            width: ListView.view.width
            height: 64

            SongTile {
                objectName: "songTile"
                anchors.fill: parent
                number: String(row.index + 1)
                numberTone: row.numberTone
                discBadge: row.discBadge
                title: row.title
                titleTone: row.titleTone
                subtitle: row.subtitle
                labels: row.labels
                unknownDuration: row.unknownDuration
                starMark: row.starMark
                cachedMark: row.cachedMark
                current: row.current
                playing: row.playing
                available: row.available
                selected: row.selected
                multiSelect: pageModel.selection.active
                showMore: !pageModel.selection.active && !Shell.tvMode
                onMoreClicked: pageModel.rows.openMenu(row.index)
                onTapped: {
                    list.forceActiveFocus()
                    pageModel.rows.tap(row.index)
                }
            }
        }

        footer: ListStatusFooter {
            width: ListView.view.width
            visible: pageModel.songs !== null && pageModel.songs.count > 0
            list: pageModel.songs
            padForControlBar: !pageModel.selection.active
        }
    }
}
