/*
 * Talks to a Navidrome server through two interfaces: native JSON routes under api/, authenticated
 * by headers, and Subsonic routes under rest/, authenticated by query parameters. Two builders
 * make the requests, and both throw when the server's user has no credential. A login writes the
 * native token into that credential and sets the session expiry, and the header callback reads the
 * token from there. Native lists bring their items as a JSON array and the total in a response
 * header, while Subsonic replies are unwrapped and checked for refusal in one place. Reader
 * functions then turn the JSON into model objects marked with the server's id.
 */
#include "servers/navidrome/NavidromeClient.h"

#include "core/Helpers.h"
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
#include "servers/MusicService.h"
#include "servers/ServerKinds.h"
#include "servers/navidrome/NavidromeErrorInterceptor.h"
#include "servers/subsonic/SubsonicAuth.h"
#include "servers/subsonic/SubsonicProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Gives the native interface's column word for a sort. There is no default label, so a compiler
// can warn when a new Sort value is left out; Sort::id, like a value outside the enum, reaches the
// return at the end. The words suit songs, and listAlbums replaces the one for titles.
QString sortWord(Sort sort)
{
    switch (sort) {
    case Sort::random:
        return u"random"_s;
    case Sort::recentAdd:
        return u"createdAt"_s;
    case Sort::productionYear:
        return u"minYear"_s;
    case Sort::recentPlay:
        return u"play_date"_s;
    case Sort::oftenPlay:
        return u"play_count"_s;
    case Sort::title:
        return u"title"_s;
    case Sort::album:
        return u"album"_s;
    case Sort::artist:
        return u"albumArtist"_s;
    case Sort::rating:
        return u"rating"_s;
    case Sort::starTime:
        return u"starredAt"_s;
    case Sort::id:
        break;
    }
    return u"id"_s;
}

// Without a token the list is empty, so a request made before the first login carries neither
// header. The unnamed settings parameter is there to match the callback's signature in the kind
// record.
HttpHeaders navidromeHeaders(const ServerCredential& credential, const MusicServerSettings&)
{
    HttpHeaders headers;
    if (credential.navidromeToken) {
        headers.append({ "x-nd-authorization", "Bearer " + credential.navidromeToken->token.toUtf8() });
        headers.append({ "x-nd-client-unique-id", credential.navidromeToken->id.toUtf8() });
    }
    return headers;
}

// Takes 64 bits so that the page offsets computed by the list calls arrive without narrowing.
QString number(qint64 value)
{
    return QString::number(value);
}

QString flag(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// The emptiness test has to come before first(), which must not be called on an empty list. Sorts
// after the first are ignored, since the requests here carry one sort key.
SortOption firstSort(const std::optional<QList<SortOption>>& sorts, SortOption fallback)
{
    return sorts && !sorts->isEmpty() ? sorts->first() : fallback;
}

// The list total the native interface reports beside the items.
int totalOf(const HttpResponse& response)
{
    // toInt clears ok for a missing header, for text that is no number and for a value too large
    // for int; those cases count as 0. A header of " 120 " gives 120.
    bool ok = false;
    const int total = response.header("X-Total-Count").trimmed().toInt(&ok);
    return ok ? total : 0;
}

// The error carries both the request and the response, so a handler can see which answer was
// unreadable. Because the function is marked noreturn, code after a call to it can rely on the
// check having passed.
[[noreturn]] void failParse(const HttpResponse& response)
{
    throw HttpError(
        MSErrorInfo(MSExceptionType::responseParseError), response.request, u"Response parse error"_s, response);
}

// A native list answer: a JSON array of maps; an empty body is an empty list.
QJsonArray arrayOf(const HttpResponse& response)
{
    if (response.body.trimmed().isEmpty())
        return {};
    const QJsonValue value = response.json();
    if (!value.isArray())
        failParse(response);
    return value.toArray();
}

// Unlike arrayOf, this has no case for an empty body. A caller for which an empty answer has a
// meaning must test for it first, as getPlaylist does.
QJsonObject objectOf(const HttpResponse& response)
{
    const QJsonValue value = response.json();
    if (!value.isObject())
        failParse(response);
    return value.toObject();
}

// fromVariant keeps the JSON type that matches the value, so a boolean stays a boolean. If a key
// occurs twice, the later value replaces the earlier one.
QJsonObject fieldsToJson(const HttpFields& fields)
{
    QJsonObject object;
    for (const auto& [key, value] : fields)
        object.insert(key, QJsonValue::fromVariant(value));
    return object;
}

const QString kindName = QStringLiteral("navidrome");

// The genre's text serves as both id and name. This is what lets genreSongs pass a genre id
// straight on as the genre key of getSongsByGenre. Missing counts become 0.
Genre genreFromNavidrome(const QJsonObject& map, const QString& serverId)
{
    Genre genre(kindName, serverId, defaultSectionId());
    genre.id = map.value(u"value").toString();
    genre.name = genre.id;
    genre.songCount = map.value(u"songCount").toInt();
    genre.albumCount = map.value(u"albumCount").toInt();
    // Called after the name is set, so that the sort keys are made from a filled genre.
    genreSortKeys(genre);
    return genre;
}

// An artist that holds no more than its id and origin. getArtistDetail starts from it, so that a
// biography and similar artists have somewhere to go even when the native lookup brings no record.
Artist placeholderArtist(const QString& artistId, const QString& serverId)
{
    Artist artist(kindName, serverId, defaultSectionId());
    artist.itemId = artistId;
    return artist;
}

} // namespace

// Evaluated at compile time for the constinit record below. Abilities not named here keep their
// defaults.
constexpr ServerAbilities navidromeAbilities()
{
    ServerAbilities can;
    can.directFileTypeFilter = true;
    can.ratesAlbumsAndArtists = true;
    can.replayGain = true;
    can.transcodesToOpus = true;
    can.transcodesToAac = true;
    can.sortsPlaylists = true;
    can.tellsAlbumTypes = true;
    return can;
}

// The record must be a compile-time constant, so its callbacks are captureless lambdas or plain
// functions. Request code reaches the sort words and the login body through the kind passed to the
// helpers, so a changed word here changes the requests of several list calls together.
extern constinit const ServerKind navidromeServerKind {
    .type = MusicServerType::navidrome,
    .displayName = u"Navidrome",
    .logoTint = u"#0A84FF",
    .logoInitials = u"N",
    .defaultHttpPort = 4533,
    .defaultHttpsPort = 443,
    .loginAddress = LoginAddress::host,
    .passwordOptional = false,
    .makeClient = [](ServerConfig& server, const ClientContext& context) -> std::shared_ptr<MusicServerClient> {
        return std::make_shared<NavidromeClient>(server, context.http);
    },
    .makeInterceptor
    = []() -> std::shared_ptr<HttpInterceptor> { return std::make_shared<NavidromeErrorInterceptor>(); },
    .credentialHeaders = navidromeHeaders,
    .loginBody = subsonicLoginBody,
    .sortWord = sortWord,
    .directionWord = [](bool descending) { return descending ? u"DESC"_s : u"ASC"_s; },
    .originFormat = u"raw",
    .streamUrlCarriesCredential = false,
    .streamSessionKey = {},
    .keptAlive = true,
    .pingConnects = true,
    .downloadResolvesRedirects = true,
    .freshTransformSettings = false,
    .directModeHomeSuggestion = std::nullopt,
    .incrementalSync = true,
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
    .abilities = navidromeAbilities(),
};

NavidromeClient::NavidromeClient(ServerConfig& server, HttpClient* httpClient)
    : MusicServerClient(server, httpClient, navidromeServerKind)
{
}

QString NavidromeClient::serverIdText() const
{
    return server().id;
}

QString NavidromeClient::pingPath() const
{
    return u"api/keepalive/keepalive"_s;
}

// Tells whether a token is stored, not whether it is still valid: sessionExpiry is not consulted
// here.
bool NavidromeClient::hasSession() const
{
    const ServerCredential* credential = activeCredential();
    return credential && credential->navidromeToken;
}

// A missing credential is treated as a mistake of the caller, hence logic_error and not an HTTP
// error. The reference leads to the stored credential itself, and storeLogin relies on that to
// save the token. A credential without a token passes this check.
ServerCredential& NavidromeClient::requireCredential() const
{
    ServerCredential* credential = activeCredential();
    if (!credential)
        throw std::logic_error("Navidrome call without a credential for the server's user");
    return *credential;
}

HttpRequest NavidromeClient::nativeRequest(
    QByteArray method, const QString& path, HttpQuery query, std::optional<QJsonValue> body)
{
    // Called for its exception alone: without a credential the request would otherwise be built
    // with no authentication.
    requireCredential();
    HttpRequest request = newRequest(std::move(method), path, std::move(query));
    // An array is sent as an array, and other values go through toObject, which turns anything but
    // an object into an empty one. Callers therefore pass an array or an object. Without a body no
    // content type is set.
    if (body) {
        request.body = body->isArray() ? QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact)
                                       : QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact);
        request.setHeader("content-type", "application/json");
    }
    return request;
}

// Builds a GET for a Subsonic method, so "star" becomes rest/star. It needs a credential that
// navidromeAuthParams can turn into query parameters.
HttpRequest NavidromeClient::subsonicRequest(const QString& method, HttpQuery keys, bool authFirst)
{
    const ServerCredential& credential = requireCredential();
    HttpQuery auth = navidromeAuthParams(credential);
    // The flag changes the order of the parameters and not their content. With the key id=7, true
    // puts the authentication before id=7 and false puts it after.
    HttpQuery query = authFirst ? auth + keys : keys + auth;
    HttpRequest request = newRequest("GET", u"rest/"_s + method, std::move(query));
    // The Subsonic interface authenticates by its query alone.
    request.removeHeader("x-nd-authorization");
    request.removeHeader("x-nd-client-unique-id");
    return request;
}

// Returns the content of the subsonic-response envelope, or throws when the server refused the
// call. Callers can thus treat a normal return as success. The arguments are taken by value
// because the coroutine may outlive the caller's temporaries once it suspends.
QCoro::Task<QJsonObject> NavidromeClient::subsonicCall(QString method, HttpQuery keys, bool authFirst)
{
    const HttpResponse response = co_await httpClient()->send(subsonicRequest(method, std::move(keys), authFirst));
    // An answer without the envelope gives an empty object here. Its status is not "failed", so it
    // is returned, and callers that look up lists in it find them empty.
    const QJsonObject reply = objectOf(response).value(u"subsonic-response").toObject();
    // A refused call still answers 200; its status and error say what went wrong.
    if (reply.value(u"status").toString() == u"failed") {
        const QJsonObject error = reply.value(u"error").toObject();
        const QJsonValue code = error.value(u"code");
        // The code can come as a JSON number or as text; 40 and "40" both become the text 40, so
        // the lookup needs to handle one form.
        const QString codeText = code.isDouble() ? number(code.toInteger()) : code.toString();
        const subsonic::ErrorKind kind = subsonic::errorKindForCode(codeText);
        // The server's own message is passed on, and is empty if the reply has none.
        throw HttpError(
            MSErrorInfo(kind.type, kind.code), response.request, error.value(u"message").toString(), response);
    }
    co_return reply;
}

// Shared last step of both login paths. The expiry is counted from the local clock at the moment
// the answer is handled. Listeners are notified last, so that they find the new token, the expiry
// and the connected flag already in place.
void NavidromeClient::storeLogin(const QJsonObject& reply)
{
    ServerCredential& credential = requireCredential();
    credential.navidromeToken = NavidromeLoginResult::fromJson(reply);
    sessionExpiry = QDateTime::currentDateTime().addSecs(sessionSeconds);
    connected = true;
    server().notifyChanged();
}

QCoro::Task<bool> NavidromeClient::login()
{
    requireCredential();
    // loginOnce reads the current base URL anew at each call, so the same function can be used
    // again after the host has changed. The lambda is no coroutine itself; it hands back
    // loginOnce's task, which does not depend on the lambda staying alive.
    std::function<QCoro::Task<bool>()> attempt = [this] { return loginOnce(); };
    co_return co_await loginWithHostSearch(std::move(attempt));
}

// Makes one attempt against the current base URL. The request is built directly and not by
// nativeRequest, so no earlier token is put on it here.
QCoro::Task<bool> NavidromeClient::loginOnce()
{
    const QJsonObject body = fieldsToJson(loginBody(requireCredential(), kind()));
    HttpRequest request("POST", QUrl(currentBaseUrl() + u"auth/login"_s));
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.setHeader("content-type", "application/json");
    request.extras.type = enumName(musicServerType());
    const HttpResponse response = co_await httpClient()->send(std::move(request));
    // A refusal leaves the stored token, the expiry and the connected flag as they were.
    if (response.statusCode != 200)
        co_return false;
    storeLogin(objectOf(response));
    co_return true;
}

// Renews the session outside the shared HTTP client. A missing credential gives false here, where
// login would throw. An answer that is no JSON object throws before storeLogin can change
// anything.
QCoro::Task<bool> NavidromeClient::authenticate()
{
    const ServerCredential* credential = activeCredential();
    if (!credential)
        co_return false;
    // A client without interceptors: this login can never start another refresh.
    HttpClient plain;
    HttpRequest request("POST", QUrl(currentBaseUrl() + u"auth/login"_s));
    request.body = QJsonDocument(fieldsToJson(loginBody(*credential, kind()))).toJson(QJsonDocument::Compact);
    request.setHeader("content-type", "application/json");
    const HttpResponse response = co_await plain.send(std::move(request));
    storeLogin(objectOf(response));
    co_return true;
}

QCoro::Task<bool> NavidromeClient::ensureConnected(std::optional<QString> host)
{
    // Checked before the shared connection logic runs, so a call without a credential fails at
    // once and contacts no host.
    requireCredential();
    co_return co_await sharedEnsureConnected(std::move(host));
}

// Combines two answers: the scan status from the Subsonic interface and the number of songs from
// the native one.
QCoro::Task<MusicServerInfo> NavidromeClient::getServerInfo()
{
    // A QCoro task starts running when it is created, so the scan request is under way before the
    // song request is made, and the two overlap.
    auto scan = subsonicCall(u"getScanStatus"_s);
    // One song is requested because the interest is in the total in the header. In a library of
    // 5000 songs the body holds one item and the header says 5000.
    auto songs = httpClient()->send(nativeRequest("GET", u"api/song"_s,
        {
            { u"_end"_s, u"1"_s },
            { u"_order"_s, u"ASC"_s },
            { u"_sort"_s, u"title"_s },
            { u"_start"_s, u"0"_s },
        }));
    // Both tasks are awaited even if the first one fails, so neither is left unobserved. The first
    // failure is kept and thrown once both have ended.
    std::exception_ptr failure;
    std::optional<QJsonObject> scanReply;
    std::optional<HttpResponse> songsReply;
    try {
        scanReply = co_await std::move(scan);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        songsReply = co_await std::move(songs);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);

    MusicServerInfo info = MusicServerInfo::fromJson(*scanReply);
    if (!info.scanStatus)
        failParse(*songsReply);
    // The count from the scan reply is replaced by the song total of the native list.
    info.scanStatus->count = totalOf(*songsReply);
    // Stored after both answers have been read, so a failure on the way leaves the earlier info
    // untouched. Listeners are notified once the new info is in place.
    server().info = info;
    server().notifyChanged();
    co_return info;
}

QCoro::Task<PagedList<Song>> NavidromeClient::genreSongs(QString genreId, int page, int pageSize)
{
    // Pages count from 1, so page 3 of 50 gives an offset of 100. The size is widened before the
    // multiplication, which keeps a large page number from overflowing int.
    const HttpQuery keys {
        { u"genre"_s, genreId },
        { u"count"_s, number(pageSize) },
        { u"offset"_s, number(qint64(pageSize) * (page - 1)) },
    };
    const QJsonObject reply = co_await subsonicCall(u"getSongsByGenre"_s, keys);
    PagedList<Song> list;
    const QString serverId = serverIdText();
    // toObject and toArray turn a missing level into an empty one, so a genre without songs gives
    // an empty page and no error.
    list.items = readEach(reply.value(u"songsByGenre").toObject().value(u"song").toArray(),
        [&](const QJsonObject& song) { return songFromSubsonicEntry(song, serverId); });
    // No total: the page's own count would end a whole-list walk after page one.
    list.page = page;
    list.pageSize = pageSize;
    co_return list;
}

QCoro::Task<PagedList<Song>> NavidromeClient::listSongs(SongListQuery query)
{
    // Genre lists come from the Subsonic interface, and the query's sorts and remaining filters
    // are not passed on to it.
    if (query.genreId)
        co_return co_await genreSongs(*query.genreId, query.page, query.pageSize);
    // Without a requested order the most recently added songs come first: true stands for
    // descending.
    SortOption sort = firstSort(query.sorts, SortOption { Sort::recentAdd, true });
    // Placed after the choice above, so that a random request overrides whatever sort was given.
    if (query.random.value_or(false))
        sort = SortOption { Sort::random, false };
    // Start is inclusive and end exclusive: page 3 of 50 asks for 100 to 150. With a page size of
    // 0 both bounds are 0 whatever the page, which is how listAlbumSongs and searchAll ask without
    // a page window.
    HttpQuery keys {
        { u"_end"_s, number(qint64(query.pageSize) * query.page) },
        { u"_order"_s, sortOrderParam(sort, kind()) },
        { u"_sort"_s, sortKeyParam(sort.sort, kind()) },
        { u"_start"_s, number(qint64(query.pageSize) * (query.page - 1)) },
    };
    if (query.albumId)
        keys.append({ u"album_id"_s, *query.albumId });
    if (query.artistId)
        keys.append({ u"artist_id"_s, *query.artistId });
    // An unset filter is left out, while false is sent as starred=false. The two are different
    // questions, so the optional must not be reduced to a plain bool.
    if (query.starred)
        keys.append({ u"starred"_s, flag(*query.starred) });
    if (query.keyword)
        keys.append({ u"title"_s, *query.keyword });
    if (query.rating)
        keys.append({ u"rating"_s, number(*query.rating) });
    if (query.suffix)
        keys.append({ u"suffix"_s, *query.suffix });
    const HttpResponse response = co_await httpClient()->send(nativeRequest("GET", u"api/song"_s, keys));
    PagedList<Song> list;
    const QString serverId = serverIdText();
    // A malformed item is logged and left out rather than hiding the good ones;
    // the page reader parses a sync's pages without copying.
    if (!response.body.trimmed().isEmpty()) {
        // An empty optional means that the page as a whole could not be read, which is different
        // from a page with no songs. An empty body does not get this far and leaves the list
        // empty.
        std::optional<QList<Song>> songs = songsFromNavidromePage(response.body, serverId);
        if (songs)
            list.items = std::move(*songs);
        else
            arrayOf(response); // throws the unreadable-answer error
    }
    list.total = totalOf(response);
    list.page = query.page;
    list.pageSize = query.pageSize;
    co_return list;
}

// Fetches the album in one go through listSongs, so paging arguments have no effect on the result.
QCoro::Task<PagedList<Song>> NavidromeClient::listAlbumSongs(QString albumId, int pageSize, int page)
{
    Q_UNUSED(pageSize);
    Q_UNUSED(page);
    SongListQuery query;
    // Makes both window bounds 0, since 0 times the page number stays 0.
    query.pageSize = 0;
    query.albumId = albumId;
    query.sorts = QList<SortOption> { SortOption { Sort::album, false } };
    co_return co_await listSongs(query);
}

QCoro::Task<PagedList<Album>> NavidromeClient::listAlbums(AlbumListQuery query)
{
    PagedList<Album> list;
    list.page = query.page;
    list.pageSize = query.pageSize;
    // An album query by genre is answered at once with an empty first page, and no request is
    // sent.
    if (query.genreId) {
        list.page = 1;
        co_return list;
    }
    const SortOption sort = firstSort(query.sorts, SortOption { Sort::recentAdd, true });
    // Albums have their title in a column called name, whereas the kind's word for Sort::title is
    // the one for songs. The other sorts use the kind's words unchanged.
    const QString sortWord = sort.sort == Sort::title ? u"name"_s : sortKeyParam(sort.sort, kind());
    // The same window as in listSongs: page 2 of 30 asks for 30 to 60.
    HttpQuery keys {
        { u"_start"_s, number(qint64(query.pageSize) * (query.page - 1)) },
        { u"_end"_s, number(qint64(query.pageSize) * query.page) },
        { u"_order"_s, sortOrderParam(sort, kind()) },
        { u"_sort"_s, sortWord },
    };
    if (query.artistId)
        keys.append({ u"artist_id"_s, *query.artistId });
    // For albums the keyword is matched against name; listSongs sends it as title.
    if (query.keyword)
        keys.append({ u"name"_s, *query.keyword });
    if (query.rating)
        keys.append({ u"rating"_s, number(*query.rating) });
    if (query.starred)
        keys.append({ u"starred"_s, flag(*query.starred) });
    const HttpResponse response = co_await httpClient()->send(nativeRequest("GET", u"api/album"_s, keys));
    const QString serverId = serverIdText();
    // arrayOf throws on an answer that is no array, but takes an empty body as a list with no
    // albums.
    list.items
        = readEach(arrayOf(response), [&](const QJsonObject& album) { return albumFromNavidrome(album, serverId); });
    list.total = totalOf(response);
    co_return list;
}

// Asks for artists in a fixed order, ascending by name. The page and size of the query are copied
// into the result and do not shape the request.
QCoro::Task<PagedList<Artist>> NavidromeClient::listArtists(ArtistListQuery query)
{
    PagedList<Artist> list;
    list.page = query.page;
    list.pageSize = query.pageSize;
    // As with albums, a genre filter gives an empty first page without a request.
    if (query.genreId) {
        list.page = 1;
        co_return list;
    }
    // Both bounds are fixed at 0, the same form that searchAll's other two lists get from a page
    // size of 0.
    HttpQuery keys {
        { u"_end"_s, u"0"_s },
        { u"_order"_s, u"ASC"_s },
        { u"_sort"_s, u"name"_s },
        { u"_start"_s, u"0"_s },
    };
    if (query.keyword)
        keys.append({ u"name"_s, *query.keyword });
    if (query.rating)
        keys.append({ u"rating"_s, number(*query.rating) });
    if (query.starred)
        keys.append({ u"starred"_s, flag(*query.starred) });
    const HttpResponse response = co_await httpClient()->send(nativeRequest("GET", u"api/artist"_s, keys));
    const QString serverId = serverIdText();
    list.items
        = readEach(arrayOf(response), [&](const QJsonObject& artist) { return artistFromNavidrome(artist, serverId); });
    list.total = totalOf(response);
    co_return list;
}

// Joins two sources: the native record of the artist, then the Subsonic call for biography and
// similar artists. The second call is made whatever the first one returned, and an exception from
// it ends the whole method.
QCoro::Task<std::optional<Artist>> NavidromeClient::getArtistDetail(QString artistId)
{
    Artist artist = placeholderArtist(artistId, serverIdText());
    const HttpResponse found
        = co_await httpClient()->send(nativeRequest("GET", u"api/artist/"_s + encodeUrlPart(artistId)));
    // With another status the placeholder stays, so the result still has the id that was asked
    // for.
    if (found.statusCode == 200)
        artist = artistFromNavidrome(objectOf(found), serverIdText());
    const HttpQuery keys { { u"id"_s, artistId } };
    const QJsonObject reply = co_await subsonicCall(u"getArtistInfo"_s, keys);
    const QJsonObject info = reply.value(u"artistInfo").toObject();
    const QJsonValue biography = info.value(u"biography");
    // Assigned only when it is text, so a reply without a biography keeps whatever the native
    // record brought.
    if (biography.isString())
        artist.biography = biography.toString();
    const QString serverId = serverIdText();
    // Entries of this list have a shape of their own, hence a different reader from the one used
    // for the main record. A missing list gives no similar artists.
    artist.similarArtists = readEach(info.value(u"similarArtist").toArray(),
        [&](const QJsonObject& entry) { return artistFromNavidromeList(entry, serverId); });
    co_return artist;
}

// Every normal return holds an album: an answer that is no JSON object throws and does not become
// nullopt.
QCoro::Task<std::optional<Album>> NavidromeClient::getAlbum(QString albumId)
{
    const HttpResponse response
        = co_await httpClient()->send(nativeRequest("GET", u"api/album/"_s + encodeUrlPart(albumId)));
    co_return albumFromNavidrome(objectOf(response), serverIdText());
}

// Follows the same rule as getAlbum, so an unreadable answer is an exception and not an empty
// optional.
QCoro::Task<std::optional<Song>> NavidromeClient::getSong(QString songId)
{
    const HttpResponse response
        = co_await httpClient()->send(nativeRequest("GET", u"api/song/"_s + encodeUrlPart(songId)));
    co_return songFromNavidrome(objectOf(response), serverIdText());
}

QCoro::Task<PagedList<Playlist>> NavidromeClient::listPlaylists(int pageSize)
{
    // The start is fixed at 0, so the end equals the page size: 20 asks for the first 20 playlists
    // by name.
    const HttpQuery keys {
        { u"_start"_s, u"0"_s },
        { u"_end"_s, number(pageSize) },
        { u"_sort"_s, u"name"_s },
    };
    const HttpResponse response = co_await httpClient()->send(nativeRequest("GET", u"api/playlist"_s, keys));
    PagedList<Playlist> list;
    const QString serverId = serverIdText();
    list.items = readEach(
        arrayOf(response), [&](const QJsonObject& playlist) { return playlistFromNavidrome(playlist, serverId); });
    list.total = totalOf(response);
    list.page = 1;
    list.pageSize = pageSize;
    co_return list;
}

QCoro::Task<std::optional<Playlist>> NavidromeClient::getPlaylist(QString playlistId)
{
    const HttpResponse response
        = co_await httpClient()->send(nativeRequest("GET", u"api/playlist/"_s + encodeUrlPart(playlistId)));
    // Has to be tested before objectOf, which does not accept an empty body. This way an empty
    // answer means that there is no such playlist and is not reported as a parse error.
    if (response.body.trimmed().isEmpty())
        co_return std::nullopt;
    co_return playlistFromNavidrome(objectOf(response), serverIdText());
}

QCoro::Task<PagedList<Song>> NavidromeClient::listPlaylistSongs(
    QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts)
{
    // Without an order asked for, the playlist's own order.
    const SortOption sort = firstSort(sorts, SortOption { Sort::id, false });
    // Page 2 of 100 asks for 100 to 200. The playlist's id goes into the query as well as into the
    // path.
    const HttpQuery keys {
        { u"_end"_s, number(qint64(pageSize) * page) },
        { u"_order"_s, sortOrderParam(sort, kind()) },
        { u"_sort"_s, sortKeyParam(sort.sort, kind()) },
        { u"_start"_s, number(qint64(pageSize) * (page - 1)) },
        { u"playlist_id"_s, playlistId },
    };
    const HttpResponse response = co_await httpClient()->send(
        nativeRequest("GET", u"api/playlist/"_s + encodeUrlPart(playlistId) + u"/tracks"_s, keys));
    PagedList<Song> list;
    const QString serverId = serverIdText();
    list.items = readEach(arrayOf(response), [&](const QJsonObject& track) {
        Song song = songFromNavidrome(track, serverId);
        // A track row can carry the song's id separately from its own. That id takes over, so that
        // later calls such as getSong and streamUrl name the song and not its row in the playlist.
        // Rows without the key keep the id the reader gave them.
        if (track.contains(u"mediaFileId"))
            song.id = track.value(u"mediaFileId").toString();
        return song;
    });
    list.total = totalOf(response);
    list.page = page;
    list.pageSize = pageSize;
    co_return list;
}

QCoro::Task<std::optional<QString>> NavidromeClient::createPlaylist(QString name)
{
    // A new playlist starts out private and without a comment.
    const QJsonObject body { { u"name"_s, name }, { u"comment"_s, QJsonValue::Null }, { u"public"_s, false } };
    HttpRequest request = nativeRequest("POST", u"api/playlist"_s, {}, body);
    const HttpResponse response = co_await httpClient()->send(std::move(request));
    // Read with toObject and not with objectOf, so that an answer of another JSON type gives
    // nullopt and not a parse error.
    const QJsonValue id = response.json().toObject().value(u"id");
    if (!id.isString())
        co_return std::nullopt;
    co_return id.toString();
}

// Sends one kind of change per call, tried in a fixed order: adding songs, then removing entries,
// then the name. An update that holds both new songs and a name therefore adds the songs and
// leaves the name alone. The result tells whether the server answered 200.
QCoro::Task<bool> NavidromeClient::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    const QString path = u"api/playlist/"_s + encodeUrlPart(playlistId);
    HttpRequest request;
    if (!update.addSongIds.isEmpty()) {
        request = nativeRequest("POST", path + u"/tracks"_s, {},
            QJsonObject { { u"ids"_s, QJsonArray::fromStringList(update.addSongIds) } });
    } else if (update.removeIndexes.isEmpty()) {
        // A missing name is sent as null, as are the comment and the public flag, so the body has
        // the same three keys in either case.
        const QJsonValue name = update.name ? QJsonValue(*update.name) : QJsonValue(QJsonValue::Null);
        request = nativeRequest("PUT", path, {},
            QJsonObject { { u"name"_s, name }, { u"comment"_s, QJsonValue::Null }, { u"public"_s, QJsonValue::Null } });
    } else {
        // The key is repeated for each entry: removing 2 and 5 gives id=2&id=5. The values are
        // texts naming playlist entries, not song ids.
        HttpQuery ids;
        for (const QString& entry : update.removeIndexes)
            ids.append({ u"id"_s, entry });
        request = nativeRequest("DELETE", path + u"/tracks"_s, ids);
    }
    const HttpResponse response = co_await httpClient()->send(std::move(request));
    co_return response.statusCode == 200;
}

QCoro::Task<bool> NavidromeClient::deletePlaylist(QString playlistId)
{
    const HttpResponse response
        = co_await httpClient()->send(nativeRequest("DELETE", u"api/playlist/"_s + encodeUrlPart(playlistId)));
    co_return response.statusCode == 200;
}

// Shared by addFavorite and removeFavorite, which differ in the method name alone. It has no false
// result: a refusal leaves subsonicCall as an exception.
QCoro::Task<bool> NavidromeClient::star(QString method, ItemTarget target)
{
    const HttpQuery keys = subsonicStarKeys(target);
    co_await subsonicCall(method, keys, true);
    co_return true;
}

QCoro::Task<bool> NavidromeClient::addFavorite(ItemTarget target)
{
    co_return co_await star(u"star"_s, target);
}

QCoro::Task<bool> NavidromeClient::removeFavorite(ItemTarget target)
{
    co_return co_await star(u"unstar"_s, target);
}

QCoro::Task<bool> NavidromeClient::rateItem(int rating, ItemTarget target)
{
    // The target is reduced to a single id, because the call rates one item. The rating is sent as
    // given, so it has to be on the server's scale already, whose top is the kind's maxRating of
    // 5.
    const QString id = subsonicRatingId(target);
    const HttpQuery keys { { u"id"_s, id }, { u"rating"_s, number(rating) } };
    co_await subsonicCall(u"setRating"_s, keys);
    co_return true;
}

// The reply is dropped. A caller learns of a refused report through the exception from
// subsonicCall.
QCoro::Task<void> NavidromeClient::scrobble(QString songId, bool submission, qint64 timeMs)
{
    Q_UNUSED(submission);
    const HttpQuery keys { { u"id"_s, songId }, { u"submission"_s, u"true"_s }, { u"time"_s, number(timeMs) } };
    co_await subsonicCall(u"scrobble"_s, keys);
}

QCoro::Task<QList<Genre>> NavidromeClient::listGenres()
{
    const QJsonObject reply = co_await subsonicCall(u"getGenres"_s);
    const QJsonValue genres = reply.value(u"genres").toObject().value(u"genre");
    // A missing list is an error here, where the other Subsonic lists treat it as empty. A caller
    // can thus tell an odd answer from a library without genres.
    if (!genres.isArray())
        throw std::runtime_error("Navidrome genres answer without a genre list");
    const QString serverId = serverIdText();
    const QList<Genre> list
        = readEach(genres.toArray(), [&](const QJsonObject& genre) { return genreFromNavidrome(genre, serverId); });
    co_return list;
}

QCoro::Task<QList<Song>> NavidromeClient::listSimilarSongs(QString songId, int count)
{
    Q_UNUSED(count);
    const HttpQuery keys { { u"id"_s, songId }, { u"count"_s, u"20"_s } };
    const QJsonObject reply = co_await subsonicCall(u"getSimilarSongs"_s, keys);
    QList<Song> songs;
    const QString serverId = serverIdText();
    // A reply without similar songs gives an empty list, since missing levels read as empty ones.
    songs = readEach(reply.value(u"similarSongs").toObject().value(u"song").toArray(),
        [&](const QJsonObject& song) { return songFromSubsonicEntry(song, serverId); });
    co_return songs;
}

// The lyrics are part of the song's native record, so this loads the song again by its id. The
// result holds one candidate even when the song has no lyrics; its text is then empty. Several
// artists are joined by a slash, so A and B become A/B.
QCoro::Task<QList<LyricsInfo>> NavidromeClient::listLyricCandidates(LyricQuery query)
{
    const HttpResponse response
        = co_await httpClient()->send(nativeRequest("GET", u"api/song/"_s + encodeUrlPart(query.songId)));
    const Song song = songFromNavidrome(objectOf(response), serverIdText());
    co_return QList<LyricsInfo> { LyricsInfo {
        song.title, song.artists.join(u'/'), query.songId, u"Navidrome API"_s, song.lyric.value_or(QString()) } };
}

// Runs the three list calls side by side with a page size of 0 and collects their items. If one of
// them fails, the whole search fails and the items of the others are dropped.
QCoro::Task<ServerSearchResult> NavidromeClient::searchAll(QString keyword, SearchOptions options)
{
    Q_UNUSED(options);
    SongListQuery songQuery;
    songQuery.pageSize = 0;
    songQuery.keyword = keyword;
    songQuery.sorts = QList<SortOption> { SortOption { Sort::title, false } };
    AlbumListQuery albumQuery;
    albumQuery.pageSize = 0;
    albumQuery.keyword = keyword;
    // listAlbums translates this title sort into the albums' name column.
    albumQuery.sorts = QList<SortOption> { SortOption { Sort::title, false } };
    ArtistListQuery artistQuery;
    artistQuery.pageSize = 0;
    artistQuery.keyword = keyword;

    // The three tasks start as they are created, so their requests overlap even though the answers
    // are awaited one after another.
    auto songs = listSongs(songQuery);
    auto albums = listAlbums(albumQuery);
    auto artists = listArtists(artistQuery);
    ServerSearchResult result;
    // Each task is awaited in its own try block, so that a failure does not skip the remaining
    // ones. The first exception is kept, and later ones are ignored.
    std::exception_ptr failure;
    try {
        auto songsPage = co_await std::move(songs);
        result.songs = std::move(songsPage.items);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto albumsPage = co_await std::move(albums);
        result.albums = std::move(albumsPage.items);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        auto artistsPage = co_await std::move(artists);
        result.artists = std::move(artistsPage.items);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // Thrown after the last task has ended, so no request of this search is still running when the
    // caller sees the error.
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QString NavidromeClient::streamUrl(
    QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality)
{
    Q_UNUSED(path);
    // Original quality overrides the requested format: a caller asking for another format at
    // AudioQuality::origin still gets the form for AudioFormat::origin.
    const AudioFormat sent = quality == AudioQuality::origin ? AudioFormat::origin : format;
    // The request is built for its address and is not sent. Its authentication is in the query, so
    // a player can open the address without adding headers. Like the other Subsonic calls, this
    // throws when there is no credential.
    const HttpRequest request = subsonicRequest(u"stream"_s,
        {
            { u"id"_s, songId },
            { u"format"_s, streamFormatParam(sent, kind()) },
            { u"maxBitRate"_s, number(transcodeBitRate(quality)) },
        },
        true);
    // Fully encoded, so that special characters in an id or in the authentication values survive
    // being handed on as text.
    return request.fullUrl().toString(QUrl::FullyEncoded);
}

QStringList NavidromeClient::coverUrls(QString id, QString album, QString artist, QString secondId, CoverType type)
{
    Q_UNUSED(album);
    Q_UNUSED(artist);
    Q_UNUSED(secondId);
    Q_UNUSED(type);
    // Built like the stream address, with the authentication in the query, so an image loader
    // needs no headers. The list has a single entry, asking for a cover of size 600.
    const HttpRequest request = subsonicRequest(u"getCoverArt"_s, { { u"id"_s, id }, { u"size"_s, u"600"_s } }, true);
    return { request.fullUrl().toString(QUrl::FullyEncoded) };
}
