import QtQuick
import QtQuick.Controls
import Tolvane

// The Discover tab of the TV home: the shortcut cards, then the playlists and
// the recently played, frequently played and random rows of the home lists.
// The arrows walk the cards; the rows' edges move between rows or go to the home.
FocusScope {
    id: tab
    objectName: "tvDiscoverTab"

    property real topPadding: 0
    // How much of the tab the tab view shows, 0 to 1.
    property real visibleFraction: 1
    signal key(int qtKey)

    readonly property var rowScopes: [shortcutRow, playlistRow, recentRow, frequentRow, randomRow]
    readonly property bool albumMode: Home.model.albumMode

    TvTabState { id: focusState }
    TvDiscoverModel {
        id: discover
        services: Tv
        home: Home.model
        playlists: Shell.frame.playlists
    }

    // Out of sight the remembered card goes: coming back starts from the rows' own history.
    onVisibleFractionChanged: {
        if (visibleFraction < 0.01)
            focusState.clear()
    }
    onActiveFocusChanged: {
        if (activeFocus && !TvKeys.hasFocusHistory(tab))
            Qt.callLater(() => { if (tab.activeFocus && !TvKeys.hasFocusHistory(tab)) shortcutRow.forceActiveFocus() })
    }

    function rowEdge(rowIndex, qtKey) {
        if (TvKeys.isDown(qtKey)) {
            if (rowIndex === rowScopes.length - 1) {
                tab.key(qtKey)
                return true
            }
            for (let i = rowIndex + 1; i < rowScopes.length; ++i) {
                if (TvKeys.isMounted(rowScopes[i])) {
                    rowScopes[i].forceActiveFocus()
                    break
                }
            }
            return true
        }
        if (TvKeys.isUp(qtKey)) {
            if (rowIndex === 0) {
                tab.key(qtKey)
                focusState.clearKeyDownChild()
                return true
            }
            for (let i = rowIndex - 1; i >= 0; --i) {
                if (TvKeys.isMounted(rowScopes[i])) {
                    rowScopes[i].forceActiveFocus()
                    break
                }
            }
            return true
        }
        tab.key(qtKey)
        return true
    }
    function open(location) {
        if (location !== "")
            Shell.router.push(location)
    }

    Flickable {
        id: scroller
        objectName: "tvDiscoverScroller"
        anchors.fill: parent
        contentHeight: column.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: scroller.width

            Item {
                width: 1
                height: tab.topPadding
            }

            FocusScope {
                id: shortcutRow
                objectName: "tvShortcutRow"
                width: parent.width
                height: 150
                TvTabKeyHandler {
                    scope: shortcutRow
                    state: focusState
                    edgeAction: qtKey => tab.rowEdge(0, qtKey)
                }
                onActiveFocusChanged: if (activeFocus) focusState.focusTvItem(shortcutRow, true)

                Row {
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    TvShortcutCard {
                        objectName: "tvShortcutDaily"
                        title: qsTr("Daily Recommended")
                        tint: "#C2185B"
                        onTapped: tab.open(discover.shortcutLocation(TvDiscoverModel.DailyRecommended))
                    }
                    TvShortcutCard {
                        objectName: "tvShortcutFavorite"
                        title: qsTr("Favorite Songs")
                        tint: "#D84315"
                        onTapped: tab.open(discover.shortcutLocation(TvDiscoverModel.FavoriteSongs))
                    }
                    TvShortcutCard {
                        objectName: "tvShortcutLocal"
                        title: qsTr("Local")
                        tint: "#00796B"
                        onTapped: tab.open(discover.shortcutLocation(TvDiscoverModel.LocalSongs))
                    }
                }
            }

            TvDiscoverRow {
                id: playlistRow
                objectName: "tvPlaylistRow"
                title: qsTr("Playlists")
                rowHeight: 160
                focusState: focusState
                tiles: discover.playlistTiles
                edgeAction: qtKey => tab.rowEdge(1, qtKey)
                delegate: AlbumCard {
                    id: playlistCard
                    required property int index
                    required property string name
                    required property string albumId
                    required coverArtId
                    required album
                    required artist
                    objectName: "tvPlaylistCard"
                    TvFocus.position: index
                    title: name
                    itemId: albumId
                    cornerRadius: 6
                    Accessible.role: Accessible.Button
                    Accessible.name: name
                    onTapped: tab.open(discover.playlistLocation(playlistCard.index))
                }
            }
            TvDiscoverRow {
                id: recentRow
                objectName: "tvRecentRow"
                title: qsTr("Recently Played")
                focusState: focusState
                tiles: Home.model.recentlyPlayed
                edgeAction: qtKey => tab.rowEdge(2, qtKey)
                delegate: PlayedCard { section: HomeViewModel.RecentlyPlayedSection }
            }
            TvDiscoverRow {
                id: frequentRow
                objectName: "tvFrequentRow"
                title: qsTr("Frequently Played")
                focusState: focusState
                tiles: Home.model.frequentlyPlayed
                edgeAction: qtKey => tab.rowEdge(3, qtKey)
                delegate: PlayedCard { section: HomeViewModel.FrequentlyPlayedSection }
            }
            TvDiscoverRow {
                id: randomRow
                objectName: "tvRandomRow"
                title: qsTr("Random Albums")
                focusState: focusState
                tiles: Home.model.randomAlbums
                edgeAction: qtKey => tab.rowEdge(4, qtKey)
                delegate: PlayedCard { section: HomeViewModel.RandomSection }
            }
        }
    }

    // A card of the played rows: an album, or in song mode a song by its
    // album's cover with its playing mark.
    component PlayedCard: AlbumCard {
        id: playedCard
        required property int index
        required property string key
        required title
        required subtitle
        required property string albumId
        required coverArtId
        required album
        required property string coverArtist
        property int section: 0
        readonly property bool songCard: section !== HomeViewModel.RandomSection && !tab.albumMode
        objectName: "tvHomeCard"
        TvFocus.position: index
        itemId: albumId
        artist: coverArtist
        cornerRadius: 6
        playMark: songCard ? !(NowPlaying.bar.playing && NowPlaying.bar.songId === key) : undefined
        Accessible.role: Accessible.Button
        Accessible.name: title
        onTapped: {
            const location = discover.albumLocation(section, index)
            if (location !== "")
                tab.open(location)
            else
                discover.playSong(section, index)
        }
    }
}
