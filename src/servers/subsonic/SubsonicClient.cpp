#include "servers/subsonic/SubsonicClient.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "model/Album.h"
#include "model/AlbumReaders.h"
#include "model/Artist.h"
#include "model/ArtistReaders.h"
#include "model/EntityReaders.h"
#include "model/Genre.h"
#include "model/MusicServerSettings.h"
#include "model/Playlist.h"
#include "model/PlaylistReaders.h"
#include "model/Song.h"
#include "model/SongReaders.h"
#include "servers/ServerKinds.h"
#include "servers/subsonic/SubsonicAuth.h"
#include "servers/subsonic/SubsonicProtocol.h"
#include "servers/subsonic/SubsonicResponseInterceptor.h"

#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Subsonic takes only its own list types; an order it cannot express falls
// back to alphabeticalByName, which still lists every album.
QString sortWord(Sort sort)
{
    switch (sort) {
    case Sort::random:
        return u"random"_s;
    case Sort::recentAdd:
    case Sort::productionYear:
        return u"newest"_s;
    case Sort::recentPlay:
        return u"recent"_s;
    case Sort::oftenPlay:
        return u"frequent"_s;
    case Sort::artist:
        return u"alphabeticalByArtist"_s;
    case Sort::rating:
        return u"highest"_s;
    case Sort::title:
    case Sort::album:
    case Sort::starTime:
    case Sort::id:
        break;
    }
    return u"alphabeticalByName"_s;
}

int wholeNumber(const std::optional<QString>& text)
{
    return text ? text->toInt() : 0;
}

QString number(qint64 value)
{
    return QString::number(value);
}

const QString kindName = QStringLiteral("subsonic");

Genre genreFromSubsonic(const XmlElement& element, const QString& serverId)
{
    Genre genre(kindName, serverId, defaultSectionId());
    genre.id = element.text;
    genre.name = element.text;
    genre.songCount = wholeNumber(element.attribute(u"songCount"));
    genre.albumCount = wholeNumber(element.attribute(u"albumCount"));
    genreSortKeys(genre);
    return genre;
}

Artist placeholderArtist(const QString& artistId, const QString& serverId)
{
    Artist artist(kindName, serverId, defaultSectionId());
    artist.itemId = artistId;
    return artist;
}

} // namespace

// The album orders getAlbumList2 has no type for.
constexpr SortType directAlbumSortsMissing[] { SortType::addTimeAsc, SortType::nameDesc, SortType::artistDesc,
    SortType::publishTimeAsc, SortType::publishTimeDesc };

constexpr ServerAbilities subsonicAbilities()
{
    ServerAbilities can;
    can.directSongSearch = SongSources::all().without({ SongSources::starredMusic, SongSources::album });
    can.directSongFilter = SongSources::only({ SongSources::suggest, SongSources::localMusic });
    can.directSongSort = SongSources::only({ SongSources::suggest, SongSources::localMusic });
    can.directFileTypeFilter = true;
    can.directAlbumSearch = false;
    can.directAlbumFilter = false;
    can.directAlbumSortsMissing = directAlbumSortsMissing;
    can.ratesAlbumsAndArtists = true;
    can.transcodesToAac = true;
    can.librarySections = false;
    can.tellsAlbumTypes = true;
    return can;
}

extern constinit const ServerKind subsonicServerKind {
    .type = MusicServerType::subsonic,
    .displayName = u"Subsonic",
    .logoTint = u"#F28C28",
    .logoInitials = u"S",
    .defaultHttpPort = 4040,
    .defaultHttpsPort = 443,
    .loginAddress = LoginAddress::host,
    .passwordOptional = false,
    .makeClient = [](ServerConfig& server, const ClientContext& context) -> std::shared_ptr<MusicServerClient> {
        return std::make_shared<SubsonicClient>(server, context.http);
    },
    .makeInterceptor
    = []() -> std::shared_ptr<HttpInterceptor> { return std::make_shared<SubsonicResponseInterceptor>(); },
    // Authentication travels in the query.
    .credentialHeaders = [](const ServerCredential&, const MusicServerSettings&) { return HttpHeaders(); },
    .loginBody = subsonicLoginBody,
    .sortWord = sortWord,
    .directionWord = [](bool descending) { return descending ? u"false"_s : u"true"_s; },
    .originFormat = u"raw",
    .streamUrlCarriesCredential = false,
    .streamSessionKey = {},
    // Its calls carry the login each time: there is no session to keep.
    .keptAlive = false,
    .pingConnects = true,
    .downloadResolvesRedirects = true,
    .freshTransformSettings = false,
    .directModeHomeSuggestion = HomeSuggestionType::album,
    .incrementalSync = false,
    .maxRating = 5.0,
    .showsRating = true,
    .marksPlayed = true,
    .createsPlaylists = true,
    .listsAllPlaylists = true,
    .datesPlaylists = true,
    .ownFolders = false,
    .namesInsteadOfIds = false,
    .searchesArtistsByFilter = false,
    .mixedRandomPageSize = 0,
    .songsDroppedAtSchema = 0,
    .abilities = subsonicAbilities(),
};

SubsonicClient::SubsonicClient(ServerConfig& server, HttpClient* httpClient)
    : MusicServerClient(server, httpClient, subsonicServerKind)
{
}

bool SubsonicClient::usesTokenAuth() const
{
    const std::shared_ptr<ServerCredential> legacy = m_legacyCredential.lock();
    return !legacy || legacy != server().activeCredential();
}

void SubsonicClient::useLegacyAuth()
{
    m_legacyCredential = server().activeCredential();
}

ServerCredential& SubsonicClient::requireCredential() const
{
    ServerCredential* credential = activeCredential();
    if (!credential)
        throw std::logic_error("Subsonic call without a credential for the server's user");
    return *credential;
}

HttpQuery SubsonicClient::credentialQuery() const
{
    const ServerCredential* credential = activeCredential();
    if (!credential)
        return {};
    return subsonicAuthParams(*credential, !usesTokenAuth());
}

QStringList SubsonicClient::credentialQueryKeys() const
{
    return subsonicAuthKeys();
}

QString SubsonicClient::pingPath() const
{
    return u"rest/ping"_s;
}

QString SubsonicClient::serverIdText() const
{
    return server().id;
}

HttpRequest SubsonicClient::restRequest(const QString& method, HttpQuery keys, AuthPlace place)
{
    requireCredential();
    if (place == AuthPlace::afterKeys)
        return newRequest("GET", u"rest/"_s + method, std::move(keys));
    HttpRequest request = newRequest("GET", u"rest/"_s + method);
    request.query.append(keys);
    return request;
}

QCoro::Task<SubsonicResponse> SubsonicClient::send(HttpRequest request)
{
    const HttpResponse response = co_await httpClient()->send(std::move(request));
    // The reply interceptor has checked it already when it is in the chain; the
    // reading checks again so a client without it is no less strict.
    co_return readSubsonicResponse(response);
}

QCoro::Task<SubsonicResponse> SubsonicClient::call(QString method, HttpQuery keys, AuthPlace place)
{
    co_return co_await send(restRequest(method, std::move(keys), place));
}

QList<Song> SubsonicClient::songsOf(const std::optional<XmlElement>& element, QStringView childName) const
{
    QList<Song> songs;
    if (!element)
        return songs;
    const QString serverId = serverIdText();
    // A malformed item is logged and left out rather than hiding the good ones.
    songs = readEach(element->childrenNamed(childName),
        [&](const XmlElement& song) { return songFromSubsonicChild(song, serverId); });
    return songs;
}

QCoro::Task<bool> SubsonicClient::ensureConnected(std::optional<QString> host)
{
    requireCredential();
    if (host) {
        try {
            co_await send(pingRequest(*host));
            co_return true;
        } catch (...) {
            co_return false;
        }
    }
    co_return co_await pingCurrentLine(true);
}

HttpRequest SubsonicClient::pingRequest(const QString& base)
{
    // The first ping carries only the kind: nothing to refresh, nothing to renew.
    HttpRequest request = newRequestAt(base, "GET", pingPath());
    request.extras = RequestExtras {};
    request.extras.type = enumName(musicServerType());
    return request;
}

QCoro::Task<bool> SubsonicClient::pingCurrentLine(bool mayChangeLine)
{
    std::optional<HttpError> failure;
    try {
        co_await send(pingRequest(currentBaseUrl()));
        connected = true;
        co_return true;
    } catch (const HttpError& error) {
        failure = error;
    }

    if (failure->lineUnreachable() && server().hosts.size() >= 2 && mayChangeLine) {
        connected = false;
        const std::optional<QString> chosen = co_await chooseReachableHost(pingPath());
        if (!chosen)
            throw *failure;
        // That the line answers says nothing yet of these credentials, nor of
        // the form of authentication its server takes.
        co_return co_await pingCurrentLine(false);
    }

    // Token authentication came with API 1.13.0; older servers answer a token
    // with "missing parameter" instead of 41. Any other refusal (a wrong
    // password, a permission error) says nothing about the token form, and the
    // reversible password form must not be sent on the strength of it.
    const bool refusedToken = failure->is(MSExceptionType::unsupportedAuthenticationMethod);
    const bool olderServer = failure->is(MSExceptionType::missingParameter)
        && subsonic::apiVersionBelow(failure->info()->data.toString(), 1, 13, 0);
    if (usesTokenAuth() && (refusedToken || olderServer)) {
        logDebug(u"SubsonicService: try legacy login"_s);
        logWarning(u"The Subsonic server does not take token authentication; the legacy password form is used"_s);
        useLegacyAuth();
        co_await send(newRequest("GET", pingPath()));
        connected = true;
        co_return true;
    }
    throw *failure;
}

QCoro::Task<bool> SubsonicClient::login()
{
    co_return co_await ensureConnected();
}

QCoro::Task<bool> SubsonicClient::authenticate()
{
    co_return false;
}

QCoro::Task<MusicServerInfo> SubsonicClient::getServerInfo()
{
    MusicServerInfo info;
    ScanStatus scan;
    scan.scanning = false;
    scan.folderCount = 0;
    const SubsonicResponse status = co_await call(u"getScanStatus"_s);
    if (status.element) {
        scan.count = wholeNumber(status.element->attribute(u"count"));
        scan.scanning = status.element->attribute(u"scanning") == u"true";
        if (status.type == u"navidrome") {
            if (const auto lastScan = parseLocalDateTime(status.element->attribute(u"lastScan")))
                scan.lastScan = lastScan->toLocalTime();
        }
    }
    info.scanStatus = scan;
    co_await call(u"ping"_s);
    info.type = status.type;
    info.serverVersion = status.serverVersion;
    server().info = info;
    server().notifyChanged();
    co_return info;
}

QCoro::Task<PagedList<Song>> SubsonicClient::listSongs(SongListQuery query)
{
    if (query.genreId)
        co_return co_await genreSongs(*query.genreId, query.page, query.pageSize);
    if (query.albumId)
        co_return co_await listAlbumSongs(*query.albumId, query.pageSize, query.page);
    if (query.random.value_or(false))
        co_return co_await randomSongs(query.pageSize);
    if (query.starred.value_or(false))
        co_return co_await starredSongs();
    if (query.artistId)
        co_return co_await artistSongs(*query.artistId, query.page);

    SearchOptions options;
    options.songOffset = query.pageSize * (query.page - 1);
    options.songCount = query.pageSize;
    options.albumCount = 0;
    options.artistCount = 0;
    ServerSearchResult found = co_await searchAll(query.keyword.value_or(m_wholeListQuery), options);
    if (!query.keyword && found.songs.isEmpty() && options.songOffset == 0 && !m_wholeListQuery.isEmpty()) {
        // Some servers match nothing with the quotes but everything with an
        // empty text; an empty first page must not pass for an empty library.
        ServerSearchResult retry = co_await searchAll(QString(), options);
        if (!retry.songs.isEmpty()) {
            m_wholeListQuery = QString();
            found = std::move(retry);
        }
    }
    PagedList<Song> page;
    page.items = std::move(found.songs);
    page.page = query.page;
    page.pageSize = query.pageSize;
    co_return page;
}

QCoro::Task<PagedList<Song>> SubsonicClient::genreSongs(QString genre, int page, int pageSize)
{
    const HttpQuery keys {
        { u"genre"_s, genre },
        { u"count"_s, number(pageSize) },
        { u"offset"_s, number(qint64(pageSize) * (page - 1)) },
    };
    const SubsonicResponse reply = co_await call(u"getSongsByGenre"_s, keys);
    PagedList<Song> list;
    list.items = songsOf(reply.element, u"song");
    // The answer tells no total; the page's own count as a total would end a
    // whole-list walk after its first page.
    list.page = page;
    list.pageSize = pageSize;
    co_return list;
}

QCoro::Task<PagedList<Song>> SubsonicClient::randomSongs(int pageSize)
{
    const int size = std::min(pageSize, randomSongsLimit);
    const HttpQuery keys { { u"size"_s, number(size) } };
    const SubsonicResponse reply = co_await call(u"getRandomSongs"_s, keys);
    PagedList<Song> list;
    list.items = songsOf(reply.element, u"song");
    list.total = int(list.items.size());
    list.page = 1;
    list.pageSize = size;
    co_return list;
}

QCoro::Task<PagedList<Song>> SubsonicClient::starredSongs()
{
    const SubsonicResponse reply = co_await call(u"getStarred"_s);
    PagedList<Song> list;
    list.items = songsOf(reply.element, u"song");
    list.total = int(list.items.size());
    list.page = 1;
    list.pageSize = 0;
    co_return list;
}

QCoro::Task<PagedList<Song>> SubsonicClient::artistSongs(QString artistId, int page)
{
    PagedList<Song> list;
    list.page = page;
    const std::optional<Artist> artist = co_await getArtistDetail(artistId);
    if (!artist || artist->name.isEmpty())
        co_return list;
    // The same count in both authentication forms: a count of nothing would
    // answer nothing.
    const int count = page * topSongsPerPage;
    const HttpQuery keys {
        { u"artist"_s, artist->name },
        { u"count"_s, number(count) },
    };
    const SubsonicResponse reply = co_await call(u"getTopSongs"_s, keys);
    list.items = songsOf(reply.element, u"song");
    list.total = int(list.items.size());
    list.pageSize = topSongsPerPage;
    co_return list;
}

QCoro::Task<PagedList<Song>> SubsonicClient::listAlbumSongs(QString albumId, int pageSize, int page)
{
    const HttpQuery keys { { u"id"_s, albumId } };
    const SubsonicResponse reply = co_await call(u"getAlbum"_s, keys);
    PagedList<Song> list;
    list.items = songsOf(reply.element, u"song");
    list.total = int(list.items.size());
    list.page = page;
    list.pageSize = pageSize;
    co_return list;
}

QCoro::Task<PagedList<Album>> SubsonicClient::listAlbums(AlbumListQuery query)
{
    PagedList<Album> list;
    list.page = query.page;
    list.pageSize = query.pageSize;
    if (query.genreId) {
        list.page = 1;
        co_return list;
    }
    if (query.artistId) {
        list.items = co_await artistAlbums(*query.artistId);
        list.total = int(list.items.size());
        list.page = 1;
        list.pageSize = int(list.items.size());
        co_return list;
    }
    const Sort sort = query.sorts && !query.sorts->isEmpty() ? query.sorts->first().sort : Sort::recentAdd;
    const HttpQuery keys {
        { u"type"_s, sortKeyParam(sort, kind()) },
        { u"size"_s, number(query.pageSize) },
        { u"offset"_s, number(qint64(query.pageSize) * (query.page - 1)) },
    };
    const SubsonicResponse reply = co_await call(u"getAlbumList2"_s, keys);
    // An empty page may arrive as an element without children.
    if (reply.element) {
        const QString serverId = serverIdText();
        list.items = readEach(
            reply.element->children, [&](const XmlElement& album) { return albumFromSubsonic(album, serverId); });
    }
    co_return list;
}

QCoro::Task<QList<Album>> SubsonicClient::artistAlbums(QString artistId)
{
    const HttpQuery keys { { u"id"_s, artistId } };
    const SubsonicResponse reply = co_await call(u"getArtist"_s, keys);
    QList<Album> albums;
    if (reply.element) {
        const QString serverId = serverIdText();
        albums = readEach(reply.element->childrenNamed(u"album"),
            [&](const XmlElement& album) { return albumFromSubsonic(album, serverId); });
    }
    co_return albums;
}

QCoro::Task<std::optional<Album>> SubsonicClient::getAlbum(QString albumId)
{
    const HttpQuery keys { { u"id"_s, albumId } };
    const SubsonicResponse reply = co_await call(u"getAlbum"_s, keys);
    if (!reply.element)
        co_return std::nullopt;
    co_return albumFromSubsonic(*reply.element, serverIdText());
}

QCoro::Task<PagedList<Artist>> SubsonicClient::listArtists(ArtistListQuery query)
{
    PagedList<Artist> list;
    list.page = query.page;
    if (query.genreId) {
        list.pageSize = query.pageSize;
        co_return list;
    }
    const bool musicTag = server().info && server().info->type == u"musicTag";
    const SubsonicResponse reply = co_await call(musicTag ? u"getIndexes"_s : u"getArtists"_s);
    if (reply.element) {
        const QString serverId = serverIdText();
        for (const XmlElement* index : reply.element->childrenNamed(u"index")) {
            list.items.append(readEach(
                index->children, [&](const XmlElement& artist) { return artistFromSubsonic(artist, serverId); }));
        }
    }
    list.pageSize = 0;
    co_return list;
}

QCoro::Task<std::optional<Artist>> SubsonicClient::getArtistDetail(QString artistId)
{
    Artist artist = placeholderArtist(artistId, serverIdText());
    const HttpQuery keys { { u"id"_s, artistId } };
    const SubsonicResponse found = co_await call(u"getArtist"_s, keys);
    if (found.element)
        artist = artistFromSubsonic(*found.element, serverIdText());
    const SubsonicResponse info = co_await call(u"getArtistInfo2"_s, keys);
    if (!info.element)
        co_return std::nullopt;
    if (info.element->children.isEmpty()) {
        if (const auto biography = info.element->attribute(u"biography"))
            artist.biography = *biography;
    } else {
        for (const XmlElement* biography : info.element->childrenNamed(u"biography"))
            artist.biography = biography->text;
    }
    const QString serverId = serverIdText();
    artist.similarArtists = readEach(info.element->childrenNamed(u"similarArtist"),
        [&](const XmlElement& child) { return artistFromSubsonic(child, serverId); });
    co_return artist;
}

QCoro::Task<PagedList<Playlist>> SubsonicClient::listPlaylists(int pageSize)
{
    const SubsonicResponse reply = co_await call(u"getPlaylists"_s);
    PagedList<Playlist> list;
    if (reply.element) {
        const QString serverId = serverIdText();
        list.items = readEach(reply.element->childrenNamed(u"playlist"),
            [&](const XmlElement& playlist) { return playlistFromSubsonic(playlist, serverId); });
    }
    list.page = 1;
    list.pageSize = pageSize;
    co_return list;
}

QCoro::Task<std::optional<Playlist>> SubsonicClient::getPlaylist(QString playlistId)
{
    const HttpQuery keys { { u"id"_s, playlistId } };
    const SubsonicResponse reply = co_await call(u"getPlaylist"_s, keys);
    if (!reply.element || reply.element->name != u"playlist")
        co_return std::nullopt;
    co_return playlistFromSubsonic(*reply.element, serverIdText());
}

QCoro::Task<PagedList<Song>> SubsonicClient::listPlaylistSongs(
    QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts)
{
    Q_UNUSED(page);
    Q_UNUSED(pageSize);
    Q_UNUSED(sorts);
    const HttpQuery keys { { u"id"_s, playlistId } };
    const SubsonicResponse reply = co_await call(u"getPlaylist"_s, keys);
    PagedList<Song> list;
    list.items = songsOf(reply.element, u"entry");
    // An entry is removed by its position, so that is what the song carries.
    for (qsizetype i = 0; i < list.items.size(); ++i)
        list.items[i].removeId = number(i);
    list.total = int(list.items.size());
    list.page = 1;
    list.pageSize = int(list.items.size());
    co_return list;
}

QCoro::Task<std::optional<QString>> SubsonicClient::createPlaylist(QString name)
{
    const HttpQuery keys { { u"name"_s, name } };
    const SubsonicResponse reply = co_await call(u"createPlaylist"_s, keys, AuthPlace::beforeKeys);
    if (reply.element)
        co_return reply.element->attribute(u"id");

    // Older servers answer without the new playlist: take the newest one of
    // that name, if it is among the newest of all. Another client may have
    // made a playlist of its own in the same moment, so the newest of all need
    // not be this one; an old playlist of the same name never is.
    constexpr qint64 sameMomentMs = 60 * 1000;
    const PagedList<Playlist> playlists = co_await listPlaylists();
    const Playlist* newest = nullptr;
    const Playlist* newestNamed = nullptr;
    const auto newer = [](const Playlist& a, const Playlist* b) {
        return !b || a.createTime.toMSecsSinceEpoch() > b->createTime.toMSecsSinceEpoch();
    };
    for (const Playlist& playlist : playlists.items) {
        if (newer(playlist, newest))
            newest = &playlist;
        if (playlist.name == name && newer(playlist, newestNamed))
            newestNamed = &playlist;
    }
    if (newestNamed
        && newest->createTime.toMSecsSinceEpoch() - newestNamed->createTime.toMSecsSinceEpoch() <= sameMomentMs)
        co_return newestNamed->itemId;
    co_return std::nullopt;
}

QCoro::Task<bool> SubsonicClient::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    HttpQuery keys { { u"playlistId"_s, playlistId } };
    if (update.name)
        keys.append({ u"name"_s, *update.name });

    if (update.addSongIds.isEmpty() && update.removeIndexes.isEmpty()) {
        HttpRequest request = restRequest(u"updatePlaylist"_s, keys, AuthPlace::beforeKeys);
        request.method = "POST";
        co_await send(std::move(request));
        co_return true;
    }

    // The entries go into the path, at most a batch per request, additions first.
    co_await sendPlaylistBatches(u"songIdToAdd"_s, update.addSongIds, keys);
    co_await sendPlaylistBatches(u"songIndexToRemove"_s, update.removeIndexes, keys);
    co_return true;
}

QCoro::Task<void> SubsonicClient::sendPlaylistBatches(QString pairKey, QStringList entries, HttpQuery keys)
{
    for (qsizetype start = 0; start < entries.size(); start += playlistBatchSize) {
        QStringList pairs;
        for (const QString& entry : entries.mid(start, playlistBatchSize))
            pairs.append(pairKey + u'=' + encodeUrlPart(entry));
        co_await send(restRequest(u"updatePlaylist?"_s + pairs.join(u'&'), keys, AuthPlace::beforeKeys));
    }
}

QCoro::Task<bool> SubsonicClient::deletePlaylist(QString playlistId)
{
    const HttpQuery keys { { u"id"_s, playlistId } };
    co_await call(u"deletePlaylist"_s, keys);
    co_return true;
}

QCoro::Task<std::optional<Song>> SubsonicClient::getSong(QString songId)
{
    const HttpQuery keys { { u"id"_s, songId } };
    const SubsonicResponse reply = co_await call(u"getSong"_s, keys);
    if (!reply.element || reply.element->name != u"song")
        co_return std::nullopt;
    co_return songFromSubsonicChild(*reply.element, serverIdText());
}

QCoro::Task<QList<Genre>> SubsonicClient::listGenres()
{
    const SubsonicResponse reply = co_await call(u"getGenres"_s);
    QList<Genre> genres;
    if (reply.element) {
        const QString serverId = serverIdText();
        genres = readEach(reply.element->childrenNamed(u"genre"),
            [&](const XmlElement& genre) { return genreFromSubsonic(genre, serverId); });
    }
    co_return genres;
}

QCoro::Task<ServerSearchResult> SubsonicClient::searchAll(QString keyword, SearchOptions options)
{
    const auto count = [&](int given) { return number(options.full ? 500 : given); };
    const HttpQuery keys {
        { u"query"_s, keyword },
        { u"artistCount"_s, count(options.artistCount) },
        { u"albumCount"_s, count(options.albumCount) },
        { u"songCount"_s, count(options.songCount) },
        { u"artistOffset"_s, u"0"_s },
        { u"albumOffset"_s, u"0"_s },
        { u"songOffset"_s, number(options.songOffset) },
    };
    const SubsonicResponse reply = co_await call(u"search3"_s, keys);
    ServerSearchResult result;
    if (reply.element) {
        const QString serverId = serverIdText();
        result.artists = readEach(reply.element->childrenNamed(u"artist"),
            [&](const XmlElement& child) { return artistFromSubsonic(child, serverId); });
        result.albums = readEach(reply.element->childrenNamed(u"album"),
            [&](const XmlElement& child) { return albumFromSubsonic(child, serverId); });
        result.songs = readEach(reply.element->childrenNamed(u"song"),
            [&](const XmlElement& child) { return songFromSubsonicChild(child, serverId); });
    }
    co_return result;
}

QCoro::Task<bool> SubsonicClient::star(QString method, ItemTarget target)
{
    const HttpQuery keys = subsonicStarKeys(target);
    co_await call(method, keys, AuthPlace::beforeKeys);
    co_return true;
}

QCoro::Task<bool> SubsonicClient::addFavorite(ItemTarget target)
{
    co_return co_await star(u"star"_s, target);
}

QCoro::Task<bool> SubsonicClient::removeFavorite(ItemTarget target)
{
    co_return co_await star(u"unstar"_s, target);
}

QCoro::Task<bool> SubsonicClient::rateItem(int rating, ItemTarget target)
{
    const QString id = subsonicRatingId(target);
    const HttpQuery keys { { u"id"_s, id }, { u"rating"_s, number(rating) } };
    co_await call(u"setRating"_s, keys);
    co_return true;
}

QCoro::Task<void> SubsonicClient::scrobble(QString songId, bool submission, qint64 timeMs)
{
    // Every report is a finished play, whatever the caller's flag.
    Q_UNUSED(submission);
    HttpRequest request
        = restRequest(u"scrobble"_s, { { u"id"_s, songId }, { u"submission"_s, u"true"_s } }, AuthPlace::afterKeys);
    request.query.append({ u"time"_s, number(timeMs) });
    co_await send(std::move(request));
}

QCoro::Task<QList<Song>> SubsonicClient::listSimilarSongs(QString songId, int count)
{
    Q_UNUSED(count);
    const HttpQuery keys { { u"id"_s, songId }, { u"count"_s, u"20"_s } };
    const SubsonicResponse reply = co_await call(u"getSimilarSongs"_s, keys);
    co_return songsOf(reply.element, u"song");
}

QCoro::Task<QList<LyricsInfo>> SubsonicClient::listLyricCandidates(LyricQuery query)
{
    const HttpQuery keys { { u"artist"_s, query.artist }, { u"title"_s, query.title } };
    const SubsonicResponse reply = co_await call(u"getLyrics"_s, keys);
    if (!reply.element)
        co_return QList<LyricsInfo>();
    co_return QList<LyricsInfo> { LyricsInfo {
        query.title, query.artist, query.songId, u"Subsonic API"_s, reply.element->text } };
}

QString SubsonicClient::streamUrl(QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality)
{
    Q_UNUSED(path);
    const AudioFormat sent = quality == AudioQuality::origin ? AudioFormat::origin : format;
    const HttpRequest request = restRequest(u"stream"_s,
        {
            { u"id"_s, songId },
            { u"format"_s, streamFormatParam(sent, kind()) },
            { u"maxBitRate"_s, number(transcodeBitRate(quality)) },
        },
        AuthPlace::afterKeys);
    return request.fullUrl().toString(QUrl::FullyEncoded);
}

QStringList SubsonicClient::coverUrls(QString id, QString album, QString artist, QString secondId, CoverType type)
{
    Q_UNUSED(album);
    Q_UNUSED(artist);
    QString coverId = id;
    const QString prefix = type == CoverType::artist ? u"ar-"_s : type == CoverType::album ? u"al-"_s : QString();
    // The cover id the server gave is the one it answers for; the prefixed
    // item id is only a guess that some servers refuse ("Invalid ID").
    if (!secondId.isEmpty())
        coverId = secondId;
    else if (!prefix.isEmpty() && !coverId.startsWith(prefix))
        coverId.prepend(prefix);
    const HttpRequest request
        = restRequest(u"getCoverArt"_s, { { u"id"_s, coverId }, { u"size"_s, u"600"_s } }, AuthPlace::afterKeys);
    return { request.fullUrl().toString(QUrl::FullyEncoded) };
}

bool usesTokenAuth(const MusicServerClient& client)
{
    if (const auto* subsonicClient = qobject_cast<const SubsonicClient*>(&client))
        return subsonicClient->usesTokenAuth();
    return true;
}
