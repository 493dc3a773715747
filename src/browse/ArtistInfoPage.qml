import QtQuick
import QtQuick.Controls
import Tolvane

// One artist: the header with the name, rating, counts and biography on the
// left, the artist's songs on the right, and the "More" menu with the
// favourite mark and the two analyses of the artist's songs.
PageFrame {
    id: page

    property string routeTitle: ""
    property var routeArguments: ({})
    readonly property string artistName: artist.name

    title: qsTr("Artist")
    // The ground of the cover the user came from, when it was read.
    hasBackgroundColor: artist.hasCoverBackground
    backgroundColor: artist.coverBackground
    desktopActions: [{
        label: qsTr("More"),
        icon: "\u22EF",
        // On the remote the menu opens under the title bar's button, focused.
        action: () => Shell.tvMode ? moreMenu.popup(page.width - moreMenu.width - 24, 0) : moreMenu.popup()
    }]

    ArtistInfoModel {
        id: artist
        lists: SongLists
        arguments: page.routeArguments
    }

    AppMenu {
        id: moreMenu
        objectName: "artistMoreMenu"
        // Wide enough for the analyses' names.
        width: 300
        MenuItem {
            text: artist.name
            enabled: false
        }
        MenuItem {
            objectName: "artistFavorite"
            visible: artist.showsFavorite
            height: visible ? implicitHeight : 0
            text: artist.starred ? qsTr("Remove from Favorites") : qsTr("Add to Favorites")
            onTriggered: artist.toggleFavorite()
        }
        MenuItem {
            objectName: "artistAutoMatch"
            visible: artist.showsAutoMatch
            height: visible ? implicitHeight : 0
            text: qsTr("Auto Match")
            enabled: artist.matchAgents.length > 0
            onTriggered: matchTimer.restart()
        }
        MenuItem {
            objectName: "artistDuplicates"
            text: qsTr("Duplicate Song Detection")
            enabled: artist.hasDuplicates
            onTriggered: Shell.router.push(artist.analysisLocation("duplicate_detection"))
        }
        MenuItem {
            objectName: "artistUnorganized"
            text: qsTr("Unorganized Songs Detection")
            enabled: artist.hasUnorganizedSongs
            onTriggered: Shell.router.push(artist.analysisLocation("unorganized_detail"))
        }
    }

    // The sheet opens once the menu has closed.
    Timer {
        id: matchTimer
        interval: 200
        onTriggered: Shell.frame.overlayPanel.show(matchSheet, false, {
            title: qsTr("Auto Match"),
            entries: artist.matchAgents.map(agent => ({ label: agent.name, enabled: true, value: agent.identifier }))
        })
    }
    Component {
        id: matchSheet
        ActionSheet {
            objectName: "autoMatchSheet"
            onSelected: index => {
                const agent = entries[index].value
                Shell.frame.overlayPanel.hide(index)
                artist.autoMatch(agent)
            }
        }
    }

    // The left quarter: the header folds from its full height to 110 as the
    // biography below it scrolls up.
    Flickable {
        id: header
        objectName: "artistHeader"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width / 4
        contentHeight: artist.headerExpandedHeight + biography.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        readonly property real foldRange: artist.headerExpandedHeight - artist.headerCollapsedHeight
        // 0 shown whole, 1 folded.
        readonly property real folded: foldRange > 0 ? Math.min(1, Math.max(0, contentY / foldRange)) : 0

        TextEdit {
            id: biography
            objectName: "artistBiography"
            x: 12
            y: artist.headerExpandedHeight + 12
            width: header.width - 24
            visible: artist.biography !== ""
            height: visible ? implicitHeight : 0
            text: artist.biography
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Shell.theme.onSurface
            font.pixelSize: Math.round(13 * Shell.theme.textScale)
        }
    }

    Rectangle {
        id: headerBox
        objectName: "artistHeaderBox"
        anchors.left: header.left
        anchors.top: header.top
        width: header.width
        height: Math.max(artist.headerCollapsedHeight, artist.headerExpandedHeight - header.contentY)
        clip: true
        color: artist.hasCoverBackground ? artist.coverBackground : Shell.theme.background

        Column {
            id: column
            x: 12
            y: 12
            width: headerBox.width - 24
            spacing: 10 - 4 * header.folded

            ArtistPortrait {
                objectName: "artistImage"
                anchors.horizontalCenter: parent.horizontalCenter
                size: Math.min(parent.width, 120 - 72 * header.folded)
                itemId: artist.itemId
                coverArtId: artist.imageUrl
                name: artist.name
                letterPlaceholder: true
            }
            TextEdit {
                objectName: "artistName"
                width: parent.width
                text: artist.name
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: header.folded > 0.5 ? TextEdit.NoWrap : TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignHCenter
                font.bold: true
                font.pixelSize: Math.round(18 * Shell.theme.textScale)
                color: Shell.theme.onSurface
                Accessible.name: artist.name
            }
            StarRatingBar {
                objectName: "artistRating"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: artist.showsRating
                opacity: 1 - header.folded
                enabled: header.folded < 0.5
                value: Math.max(0, artist.stars)
                allowHalf: artist.halfStars
                locked: artist.ratingBusy
                onRated: stars => artist.rate(stars)
            }
            Label {
                objectName: "artistCounts"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                opacity: 1 - header.folded
                text: artist.countText
                textFormat: Text.PlainText
                color: Shell.theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }

    Item {
        anchors.left: header.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        TabBar {
            id: tabs
            objectName: "artistTabs"
            width: parent.width
            // Each tab builds (and loads) its view the first time it shows.
            property var opened: [true, false, false]
            onCurrentIndexChanged: {
                const shown = opened.slice()
                shown[currentIndex] = true
                opened = shown
            }
            Repeater {
                model: artist.showsSimilar ? [qsTr("Albums"), qsTr("Songs"), qsTr("Similar")]
                                           : [qsTr("Albums"), qsTr("Songs")]
                TabButton {
                    required property string modelData
                    text: modelData
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                }
            }
        }

        ArtistAlbumsModel {
            id: albums
            lists: SongLists
            browse: Browse
            artistId: artist.itemId
            active: tabs.opened[0]
        }

        GridView {
            id: albumGrid
            objectName: "artistAlbumGrid"
            visible: tabs.currentIndex === 0
            anchors.top: tabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            readonly property real available: parent.width
            readonly property int cell: Shell.tvMode ? 120 : 108
            readonly property int columns: Math.max(1, Math.floor((available - 32) / cell))
            readonly property real tileWidth: (available - 32 - 16 * (columns - 1)) / columns
            cellWidth: tileWidth + 16
            cellHeight: tileWidth + (Shell.tvMode ? 56 : 44) + 8
            clip: true
            model: albums.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Albums")
            header: Item {
                width: 1
                height: 12
            }
            delegate: Item {
                id: albumTile
                required property int index
                required property string albumId
                required property string title
                required property string subtitle
                required property string coverArtId
                objectName: "artistAlbumTile"
                width: albumGrid.cellWidth
                height: albumGrid.cellHeight
                Accessible.role: Accessible.Button
                Accessible.name: albumTile.title
                CoverTile {
                    size: albumGrid.tileWidth
                    radius: 5
                    coverType: 0
                    itemId: albumTile.albumId
                    coverArtId: albumTile.coverArtId
                    album: albumTile.title
                    artist: page.artistName
                    title: albumTile.title
                    subtitle: albumTile.subtitle
                }
                TapHandler {
                    onTapped: albums.open(albumTile.index)
                }
            }
            // An empty tab says so in the middle instead.
            footer: ListStatusFooter {
                width: albumGrid.available - 32
                visible: albumGrid.count > 0
                list: albums.rows
                padForControlBar: true
            }
        }
        Item {
            visible: tabs.currentIndex === 0 && albumGrid.count === 0
            anchors.fill: albumGrid
            BusyIndicator {
                anchors.centerIn: parent
                visible: albums.loading
                running: visible
            }
            EmptyStateView {
                anchors.fill: parent
                visible: !albums.loading
            }
        }

        Loader {
            id: songsTab
            anchors.top: tabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: tabs.currentIndex === 1
            active: tabs.opened[1]
            sourceComponent: songsView
        }

        SimilarArtistsModel {
            id: similar
            lists: SongLists
            browse: Browse
            artistId: artist.itemId
            active: artist.showsSimilar && tabs.opened[2]
        }

        ListView {
            id: similarList
            objectName: "similarArtistList"
            visible: tabs.currentIndex === 2
            anchors.top: tabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            clip: true
            model: similar.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Similar")
            delegate: Item {
                id: similarRow
                required property int index
                required property string itemId
                required property string name
                required property string imageUrl
                required property string letter
                objectName: "similarArtistRow"
                width: ListView.view.width
                height: 56
                Accessible.role: Accessible.Button
                Accessible.name: similarRow.name
                ArtistPortrait {
                    id: portrait
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    itemId: similarRow.itemId
                    coverArtId: similarRow.imageUrl
                    name: similarRow.name
                    letter: similarRow.letter
                    letterPlaceholder: true
                }
                Label {
                    anchors.left: portrait.right
                    anchors.leftMargin: 12
                    anchors.right: chevron.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: similarRow.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Shell.theme.onSurface
                }
                Label {
                    id: chevron
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u203A"
                    font.pixelSize: 20
                    color: Shell.theme.onSurfaceVariant
                }
                TapHandler {
                    onTapped: similar.open(similarRow.index, portrait.loadedFile, Shell.theme.dark)
                }
            }
            footer: ListStatusFooter {
                width: ListView.view.width
                visible: similarList.count > 0
                list: similar.rows
                padForControlBar: true
            }
        }
        Item {
            visible: tabs.currentIndex === 2 && similarList.count === 0
            anchors.fill: similarList
            BusyIndicator {
                anchors.centerIn: parent
                visible: similar.loading
                running: visible
            }
            EmptyStateView {
                anchors.fill: parent
                visible: !similar.loading
            }
        }
    }

    Component {
        id: songsView
        Item {
            SongListPageModel {
                id: songs
                lists: SongLists
                actions: Shell.songActions
                arguments: artist.songsArguments
                selection.bar: selectionBar
            }

            // Shown by the control bar while songs are selected; never drawn here.
            Item {
                visible: false
                SongSelectionBar {
                    id: selectionBar
                    visible: songs.selection.active
                    selection: songs.selection
                }
            }

            ListView {
                id: list
                objectName: "artistSongList"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                model: songs.songs
                clip: true
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                headerPositioning: ListView.OverlayHeader
                ScrollBar.vertical: ScrollBar {}
                function askForMore() {
                    if (songs.songs !== null && originY + contentHeight - (contentY + height) < height)
                        songs.songs.loadMore()
                }
                onContentYChanged: askForMore()
                onContentHeightChanged: askForMore()

                header: Item {
                    z: 2
                    width: list.width
                    height: 72
                    // The remote plays the list in order or shuffled at once.
                    Row {
                        visible: Shell.tvMode
                        y: 8
                        spacing: 8
                        TvFocusButton {
                            objectName: "artistSongsPlayAll"
                            glyph: "\u25B6"
                            label: qsTr("Play All")
                            onClicked: songs.playInMode(false)
                        }
                        TvFocusButton {
                            objectName: "artistSongsShuffle"
                            glyph: "\u21C4"
                            label: qsTr("Shuffle Play")
                            onClicked: songs.playInMode(true)
                        }
                    }
                    SongListHeader {
                        visible: !Shell.tvMode
                        width: parent.width
                        height: 64
                        total: songs.total
                        shuffle: songs.shuffle
                        multiSelect: songs.selection.active
                        allSelected: songs.selection.allSelected
                        onPlay: songs.playAll()
                        onPlayModeToggled: songs.switchPlayMode()
                        onMultiSelectToggled: songs.selection.toggle()
                        onSelectAll: songs.selection.selectAll()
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
                        anchors.fill: parent
                        number: songs.rowNumber(row.index)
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
                        multiSelect: songs.selection.active
                        showMore: !songs.selection.active && !Shell.tvMode
                        stillMark: songs.powerSaveMode
                        onTapped: songs.rows.tap(row.index)
                        onDoubleTapped: songs.rows.doubleTap(row.index)
                        onMoreClicked: songs.rows.openMenu(row.index)
                    }
                }
                footer: ListStatusFooter {
                    width: ListView.view.width
                    list: songs.songs
                    padForControlBar: true
                }
            }
            EmptyStateView {
                anchors.fill: list
                anchors.topMargin: 72
                visible: songs.songs !== null && songs.songs.count === 0 && songs.songs.atEnd
            }

            // On the remote, playing from this tab opens the now-playing page
            // when the queue asks for the panel.
            Component.onCompleted: if (Shell.tvMode) NowPlaying.bar.setPanelOpen(false)
            Connections {
                target: Shell.tvMode ? NowPlaying.bar : null
                function onPanelOpenChanged() {
                    if (NowPlaying.bar.panelOpen && page.visible
                        && Shell.router.currentLocation.startsWith("/artist_info")) {
                        NowPlaying.bar.setPanelOpen(false)
                        Shell.router.pushNamed("nowPlaying")
                    }
                }
            }
        }
    }
}
