/*
 * Turns the cards of the Discover tab into addresses of the songs route and keeps one tile per
 * playlist for QML. The addresses are built from the home, playlists and services models at the
 * moment of the call, so only the playlist tiles are stored; they are rebuilt when the playlists
 * model is replaced or signals a change. The three sources are weak pointers set from outside in
 * no fixed order. While one is missing, an address comes back empty or with empty fields, and
 * playback does nothing.
 */
#include "tv/TvDiscoverModel.h"

#include <QCoreApplication>

#include "core/PageInfo.h"
#include "core/RelativeTime.h"
#include "core/Texts.h"
#include "home/HomeViewModel.h"
#include "library/LibraryRows.h"
#include "preferences/AppSettings.h"
#include "servers/ServerKinds.h"
#include "shell/AppViewModels.h"
#include "shell/RouteTable.h"
#include "tv/Tv.h"

using namespace Qt::StringLiterals;

namespace {

QString songsLocation(const PageInfo& info)
{
    const QMap<QString, QString> query = info.toQuery();
    QList<std::pair<QString, QString>> pairs;
    // The list fixes the order of the fields in the address. A key that the query lacks still goes
    // in, with an empty value.
    for (const QString& key : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
        pairs.append({ key, query.value(key) });
    return buildLocation(u"/songs"_s, pairs);
}

QList<RowListModel<TvPlaylistTile>::Role> playlistRoles()
{
    return {
        { "key", [](const TvPlaylistTile& t) { return t.key; } },
        { "name", [](const TvPlaylistTile& t) { return t.name; } },
        { "albumId", [](const TvPlaylistTile& t) { return t.albumId; } },
        { "coverArtId", [](const TvPlaylistTile& t) { return t.coverArtId; } },
        { "album", [](const TvPlaylistTile& t) { return t.album; } },
        { "artist", [](const TvPlaylistTile& t) { return t.artist; } },
    };
}

// The second list counts only when the first is empty: {"A", "B"} with {"C"} gives "A/B", an empty
// list with {"C"} gives "C", and two empty lists give an empty string.
QString joinedOr(const QStringList& first, const QStringList& second)
{
    return first.isEmpty() ? second.join(u'/') : first.join(u'/');
}

} // namespace

// The answer points into the caller's list, so it may be used only while that list lives
// unchanged.
const LibrarySong* firstSongForCover(const QList<LibrarySong>& songs)
{
    for (const LibrarySong& song : songs) {
        if (song.size > 0)
            return &song;
    }
    return nullptr;
}

TvDiscoverModel::TvDiscoverModel(QObject* parent)
    : QObject(parent)
    , m_tiles(new RowListModel<TvPlaylistTile>(playlistRoles(), this))
{
}

void TvDiscoverModel::setServices(Tv* services)
{
    if (services == m_services)
        return;
    m_services = services;
    // One signal serves all three source properties, so a change of one makes QML read the others
    // again too.
    Q_EMIT sourcesChanged();
}

void TvDiscoverModel::setHome(HomeViewModel* home)
{
    if (home == m_home)
        return;
    m_home = home;
    Q_EMIT sourcesChanged();
}

void TvDiscoverModel::setPlaylists(PlaylistsViewModel* playlists)
{
    if (playlists == m_playlists)
        return;
    // A replaced model may live on; still connected, its changes would go on rebuilding the tiles.
    if (m_playlists)
        disconnect(m_playlists, nullptr, this, nullptr);
    m_playlists = playlists;
    if (m_playlists)
        connect(m_playlists, &PlaylistsViewModel::changed, this, &TvDiscoverModel::refreshPlaylists);
    // The new model may already hold its playlists and have nothing more to signal, so the tiles
    // are filled at once. Setting null empties them.
    refreshPlaylists();
    Q_EMIT sourcesChanged();
}

void TvDiscoverModel::refreshPlaylists()
{
    QList<TvPlaylistTile> tiles;
    if (m_playlists) {
        for (const auto& playlist : m_playlists->playlists()) {
            if (!playlist)
                continue;
            TvPlaylistTile tile;
            // The key by which assign below tells the rows apart; the playlist's id stands in when
            // there is no row id.
            tile.key = playlist->rowId.isEmpty() ? playlist->id : playlist->rowId;
            tile.name = playlist->name;
            // A playlist without such a song still gets its tile, with the four cover fields left
            // empty.
            if (const LibrarySong* song = firstSongForCover(playlist->songs)) {
                tile.albumId = song->albumId;
                tile.coverArtId = song->coverArtId.value_or(QString());
                tile.album = song->album;
                tile.artist = joinedOr(song->albumArtists, song->artists);
            }
            tiles.append(tile);
        }
    }
    m_tiles->assign(std::move(tiles), [](const TvPlaylistTile& tile) { return QVariant(tile.key); });
}

QString TvDiscoverModel::shortcutLocation(int shortcut) const
{
    switch (shortcut) {
    case DailyRecommended: {
        // Each link may be missing: without services or settings the id stays empty, without a
        // home model or its date the subtitle does, and the card still gets an address.
        const TvSources* sources = m_services ? &m_services->sources() : nullptr;
        const QString date = m_home && m_home->dailyDate() ? *m_home->dailyDate() : QString();
        const QString id
            = sources && sources->settings ? sources->settings->dataFetchSettings.suggestionListId : QString();
        return songsLocation(
            { u"suggest"_s, QCoreApplication::translate("TvDiscoverModel", "Daily Recommended"), date, id, false });
    }
    case FavoriteSongs:
        return songsLocation(
            { u"starred_music"_s, QCoreApplication::translate("TvDiscoverModel", "Favorite Songs"), {}, {}, false });
    case LocalSongs:
        return songsLocation(
            { u"local_music"_s, QCoreApplication::translate("TvDiscoverModel", "Local"), {}, {}, false });
    default:
        return {};
    }
}

QString TvDiscoverModel::albumLocation(int section, int index) const
{
    if (!m_home)
        return {};
    // Stays null for a section that has no album cards, which includes the two played sections
    // outside album mode, where their cards are songs.
    const std::optional<QList<LibraryAlbum>>* albums = nullptr;
    switch (section) {
    case HomeViewModel::RecentlyPlayedSection:
        albums = m_home->albumMode() ? &m_home->recentAlbums() : nullptr;
        break;
    case HomeViewModel::FrequentlyPlayedSection:
        albums = m_home->albumMode() ? &m_home->frequentAlbums() : nullptr;
        break;
    case HomeViewModel::RandomSection:
        albums = &m_home->randomAlbums();
        break;
    default:
        break;
    }
    // The order of the tests matters: the pointer, then the optional behind it, and only then the
    // size of the list inside.
    if (!albums || !*albums || index < 0 || index >= (*albums)->size())
        return {};
    const LibraryAlbum& album = (*albums)->at(index);
    return songsLocation({ u"album"_s, album.title, albumYearText(album.year, false), album.id, false });
}

QString TvDiscoverModel::playlistLocation(int index) const
{
    if (!m_playlists || index < 0 || index >= m_playlists->count())
        return {};
    const auto& playlist = m_playlists->playlists().at(index);
    if (!playlist)
        return {};
    QString subtitle;
    const TvSources* sources = m_services ? &m_services->sources() : nullptr;
    const ServerKind* kind = sources ? sources->server.kind() : nullptr;
    // Only a known server kind that says it does not date playlists drops the subtitle; with the
    // kind unknown the date is shown.
    const bool undated = kind && !kind->datesPlaylists;
    if (!undated) {
        // The sources' clock goes before the system's. The age is written into the address as
        // text, so it stays as it was when the card was opened.
        const QDateTime now = sources && sources->clock ? sources->clock() : QDateTime::currentDateTime();
        subtitle = QCoreApplication::translate("TvDiscoverModel", "Created at: ")
            + relativeTime(playlist->createTime, now, currentLanguage());
    }
    return songsLocation({ u"song_list"_s, playlist->name, subtitle, playlist->id, playlist->rules.has_value() });
}

void TvDiscoverModel::playSong(int section, int index)
{
    if (m_home)
        m_home->playSong(section, index);
}
