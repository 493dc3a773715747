/*
 * Talks to a Plex media server in XML and maps its answers to the model types. Reading calls build
 * a query, go through fetch or get, and have readAnswer reject unusable documents before the read
 * helpers turn elements into songs, albums, artists or playlists. The section list, the selected
 * section and the server info are kept in the shared ServerConfig: listLibraryViews and
 * getServerInfo fill them, and later calls rely on them. Changes go straight to the HTTP client
 * without reading the answer, except in createPlaylist, which needs the new id. The kind table
 * offers the header, login and sort functions to code outside the client.
 */
#include "servers/plex/PlexClient.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "model/AlbumReaders.h"
#include "model/ArtistReaders.h"
#include "model/EntityReaders.h"
#include "model/LyricConverters.h"
#include "model/MusicServerSettings.h"
#include "model/PlaylistReaders.h"
#include "model/SectionReaders.h"
#include "model/ServerCredential.h"
#include "model/SongReaders.h"
#include "servers/MusicService.h"
#include "servers/ServerKinds.h"
#include "servers/plex/PlexAccountService.h"
#include "servers/plex/PlexErrorInterceptor.h"

#include <QDebug>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString libraryIdentifier = u"com.plexapp.plugins.library"_s;

// The item parameters of a single-item request; a song asks for the first twelve.
const QStringList itemParameters {
    u"includeConcerts"_s,
    u"includeExtras"_s,
    u"includeOnDeck"_s,
    u"includePopularLeaves"_s,
    u"includePreferences"_s,
    u"includeChapters"_s,
    u"includeStations"_s,
    u"includeMarkers"_s,
    u"includeExternalMedia"_s,
    u"asyncAugmentMetadata"_s,
    u"includeRelated"_s,
    u"checkFiles"_s,
    u"asyncRefreshAnalysis"_s,
    u"asyncRefreshLocalMediaAgent"_s,
};

// Takes the first count names of itemParameters, so the order of that list matters: 12 ends with
// "checkFiles" and leaves out the two asyncRefresh entries, 14 sends them all. A count beyond the
// list is cut to its length.
HttpQuery itemQuery(int count)
{
    HttpQuery query;
    for (int i = 0; i < count && i < itemParameters.size(); ++i)
        query.append({ itemParameters.at(i), u"1"_s });
    return query;
}

QString sortWord(Sort sort)
{
    switch (sort) {
    case Sort::random:
        return u"random"_s;
    case Sort::recentAdd:
        return u"addedAt"_s;
    case Sort::productionYear:
        return u"year"_s;
    case Sort::recentPlay:
    case Sort::oftenPlay:
        return u"lastViewedAt"_s;
    case Sort::title:
        return u"titleSort"_s;
    case Sort::album:
        return u"album.titleSort"_s;
    case Sort::artist:
        return u"highest"_s;
    case Sort::rating:
        return u"ratingCount"_s;
    case Sort::starTime:
        return u"lastRatedAt"_s;
    // id leaves the switch for the shared return below, which also covers a value outside the
    // enum. Without a default label the compiler can point out a Sort added later.
    case Sort::id:
        break;
    }
    return u"id"_s;
}

QString directionWord(bool descending)
{
    return descending ? u":desc"_s : u":asc"_s;
}

// Builds the device headers plus the account token, when the login has given one.
// PlexClient::identityHeaders starts from this list and swaps the token for the one meant for the
// media server.
HttpHeaders plexHeaders(const ServerCredential& credential, const MusicServerSettings& device)
{
    HttpHeaders headers;
    headers.append({ "X-Plex-Client-Identifier", device.deviceId.toUtf8() });
    headers.append({ QByteArray("X-Plex-Platform"), QByteArray("MacOSX") });
    headers.append({ QByteArray("X-Plex-Provides"), QByteArray("player") });
    headers.append({ "X-Plex-Product", device.clientName.toUtf8() });
    headers.append({ "X-Plex-Version", device.clientVersion.toUtf8() });
    headers.append({ "X-Plex-Device", device.device.toUtf8() });
    headers.append({ "X-Plex-Device-Name", device.deviceName.toUtf8() });
    if (credential.token)
        headers.append({ "X-Plex-Token", credential.token->toUtf8() });
    return headers;
}

HttpFields plexLoginBody(const ServerCredential& credential, const MusicServerSettings&)
{
    HttpFields body;
    body.append({ u"login"_s, credential.username });
    body.append({ u"password"_s, credential.password });
    body.append({ u"rememberMe"_s, true });
    // The code is sent only when one was entered, so a login without a second factor carries just
    // the three fields above.
    if (credential.otpCode)
        body.append({ u"verificationCode"_s, *credential.otpCode });
    return body;
}

// Joins the options in the order given, so the first is the main key: artist ascending, then title
// descending gives "highest:asc,titleSort:desc". A missing and an empty list both mean newest
// first, "addedAt:desc".
QString sortParameter(const std::optional<QList<SortOption>>& sorts)
{
    const QList<SortOption> options
        = sorts && !sorts->isEmpty() ? *sorts : QList<SortOption> { SortOption { Sort::recentAdd, true } };
    QStringList terms;
    for (const SortOption& option : options)
        terms.append(sortWord(option.sort) + directionWord(option.descending));
    return terms.join(u',');
}

// Pages count from 1 while the container start counts items from 0: page 3 of 20 starts at 40.
// Page 0 would give a negative start, so callers must pass 1 or more.
HttpQuery pageQuery(int page, int pageSize)
{
    return { { u"X-Plex-Container-Start"_s, QString::number(pageSize * (page - 1)) },
        { u"X-Plex-Container-Size"_s, QString::number(pageSize) } };
}

// Several filters may ask for a user rating; the later one replaces the earlier.
void putQueryItem(HttpQuery& query, const QString& key, const QString& value)
{
    for (auto& [name, current] : query) {
        if (name == key) {
            current = value;
            return;
        }
    }
    query.append({ key, value });
}

// A rating of 4 is sent as "4.0". A starred filter is written second and so wins over it, asking
// for the 10 that addFavorite gives. A starred value of false adds no filter, just as if it were
// absent.
void addRatingFilters(HttpQuery& query, const std::optional<int>& rating, const std::optional<bool>& starred)
{
    if (rating)
        putQueryItem(query, u"userRating"_s, QString::number(double(*rating), 'f', 1));
    if (starred.value_or(false))
        putQueryItem(query, u"userRating"_s, u"10"_s);
}

// The total stays unset unless it is passed, which keeps "not asked" apart from a known count of
// 0.
template<typename T> PagedList<T> emptyPage(int page, int pageSize, std::optional<int> total = std::nullopt)
{
    return PagedList<T> { {}, total, page, pageSize };
}

} // namespace

// Must stay constexpr, because the constinit table below calls it in its initialiser.
constexpr ServerAbilities plexAbilities()
{
    ServerAbilities can;
    can.ratesAlbumsAndArtists = true;
    can.matchesArtists = true;
    can.deletesDuplicates = true;
    can.genreScopedAlbums = true;
    can.replayGain = true;
    return can;
}

// constinit makes the compiler reject an initialiser that needs run time, so the table is complete
// before any dynamic initialiser can use it. The lambdas capture nothing for the same reason, and
// extern gives the const object external linkage.
extern constinit const ServerKind plexServerKind {
    .type = MusicServerType::plex,
    .displayName = u"Plex",
    .logoTint = u"#C9880B",
    .logoInitials = u"P",
    .defaultHttpPort = 32400,
    .defaultHttpsPort = 8443,
    .loginAddress = LoginAddress::account,
    .passwordOptional = false,
    .makeClient = [](ServerConfig& server, const ClientContext& context) -> std::shared_ptr<MusicServerClient> {
        // An empty account address in the context means the default service, so the client is
        // always built with a non-empty one.
        return std::make_shared<PlexClient>(server, context.http,
            context.plexAccountUrl.isEmpty() ? plexaccount::defaultBaseUrl.toString() : context.plexAccountUrl);
    },
    .makeInterceptor = []() -> std::shared_ptr<HttpInterceptor> { return std::make_shared<PlexErrorInterceptor>(); },
    .credentialHeaders = plexHeaders,
    .loginBody = plexLoginBody,
    .sortWord = sortWord,
    .directionWord = directionWord,
    .originFormat = u"origin",
    .streamUrlCarriesCredential = true,
    .streamSessionKey = {},
    .keptAlive = true,
    .pingConnects = true,
    .downloadResolvesRedirects = true,
    .freshTransformSettings = true,
    .directModeHomeSuggestion = std::nullopt,
    .incrementalSync = true,
    .maxRating = 10.0,
    .showsRating = true,
    .marksPlayed = true,
    .createsPlaylists = true,
    .listsAllPlaylists = false,
    .datesPlaylists = true,
    .ownFolders = true,
    .namesInsteadOfIds = false,
    .searchesArtistsByFilter = false,
    .mixedRandomPageSize = 0,
    .songsDroppedAtSchema = 0,
    .abilities = plexAbilities(),
};

PlexClient::PlexClient(ServerConfig& server, HttpClient* httpClient, QString accountUrl)
    : MusicServerClient(server, httpClient, plexServerKind)
    , accountServiceUrl(std::move(accountUrl))
{
}

// Empty when no section is selected. The read helpers pass this on to the items they build, so
// items read before a selection carry an empty section.
QString PlexClient::sectionId() const
{
    return server().selectedSectionKey.value_or(QString());
}

// Picks the token to show the media server. Without a selected resource it is the account token;
// with one, the resource's own token comes first, and the account token stands in only when the
// account owns the resource.
std::optional<QString> PlexClient::mediaServerToken() const
{
    const ServerCredential* credential = activeCredential();
    const std::optional<QString> accountToken = credential ? credential->token : std::nullopt;
    const std::optional<PlexResource> resource = server().selectedPlexResource();
    if (!resource)
        return accountToken;
    if (!resource->accessToken.isEmpty())
        return resource->accessToken;
    if (resource->owned)
        return accountToken;
    // The resource belongs to someone else and brought no token. Falling back to the account token
    // here would hand it to another person's server.
    return std::nullopt;
}

HttpHeaders PlexClient::identityHeaders(const ServerCredential& credential) const
{
    HttpHeaders headers = credentialHeaders(credential, kind());
    // plexHeaders has put the account token in. It has to go even when no other token follows, or
    // the choice made by mediaServerToken would be bypassed, and keeping it beside the new one
    // would send the header twice.
    headers.removeIf([](const auto& header) { return header.first == "X-Plex-Token"; });
    if (const std::optional<QString> token = mediaServerToken()) {
        // A line break inside a header value would end the header early, so both kinds are removed
        // from the token.
        QByteArray value = token->toUtf8();
        value.replace('\r', "").replace('\n', "");
        headers.append({ "X-Plex-Token", value });
    }
    return headers;
}

// The name readPlaylist gives as the owner of a playlist: the active login's user, or the
// configured one when no credential is active.
QString PlexClient::ownerName() const
{
    const ServerCredential* credential = activeCredential();
    return credential ? credential->username : server().username;
}

// Media server requests.

void PlexClient::failUnreadable(const HttpResponse& response, const QString& detail) const
{
    logDebug(u"plex: unreadable answer of %1: %2"_s.arg(redactUrl(response.request.url), detail));
    throw HttpError(MSErrorInfo(MSExceptionType::responseParseError), response.request,
        MSErrorInfo::defaultMessage(MSExceptionType::responseParseError), response);
}

PlexClient::XmlAnswer PlexClient::readAnswer(HttpResponse response) const
{
    std::optional<XmlElement> root = parseXmlDocument(response.body);
    // failUnreadable throws, so the code below runs only with a root. The checks also come before
    // the response is moved into the answer, because the error needs it whole.
    if (!root)
        failUnreadable(response, u"not an XML document"_s);
    // A well-formed page of a proxy or portal is no answer of either service;
    // read as one it would replace a good token with an empty one.
    if (root->name.compare(u"html", Qt::CaseInsensitive) == 0)
        failUnreadable(response, u"an HTML page"_s);
    return XmlAnswer { std::move(response), std::move(*root) };
}

QCoro::Task<PlexClient::XmlAnswer> PlexClient::fetch(HttpRequest request)
{
    HttpResponse response = co_await httpClient()->send(std::move(request));
    co_return readAnswer(std::move(response));
}

// The path is a reference held by a coroutine. The callers here await the call in the same
// expression, which keeps their temporary string alive; a caller that stored the task would have
// to keep the string itself.
QCoro::Task<PlexClient::XmlAnswer> PlexClient::get(const QString& path, HttpQuery query)
{
    co_return co_await fetch(newRequest("GET", path, std::move(query)));
}

// A missing totalSize counts as 0, while one that is present but unreadable is an error: "42"
// gives 42, and "many" or a number too large for int throws.
int PlexClient::totalOf(const XmlAnswer& answer) const
{
    const std::optional<QString> total = answer.root.attribute(u"totalSize");
    if (!total)
        return 0;
    bool ok = false;
    const int value = total->trimmed().toInt(&ok);
    if (!ok)
        failUnreadable(answer.response, u"totalSize is not a number"_s);
    return value;
}

Song PlexClient::readSong(const XmlElement& item) const
{
    return songFromPlexTrack(item, sectionId(), server().id);
}

Album PlexClient::readAlbum(const XmlElement& item) const
{
    return albumFromPlex(item, sectionId(), server().id);
}

Artist PlexClient::readArtist(const XmlElement& item) const
{
    return artistFromPlex(item, sectionId(), server().id);
}

Playlist PlexClient::readPlaylist(const XmlElement& item) const
{
    return playlistFromPlex(item, server().id, ownerName(), sectionId());
}

QList<Song> PlexClient::readSongs(const XmlElement& root) const
{
    return readEach(root.children, [this](const XmlElement& item) { return readSong(item); });
}

// The total is what the server reports for the whole list, not the number of songs on this page.
PagedList<Song> PlexClient::songPage(const XmlAnswer& answer, int page, int pageSize) const
{
    return PagedList<Song> { readSongs(answer.root), totalOf(answer), page, pageSize };
}

QCoro::Task<QList<MSSection>> PlexClient::listLibraryViews(bool refresh)
{
    // An empty stored list does not count as loaded, so the server is asked again on the next call
    // even without refresh.
    if (!refresh && server().sections && !server().sections->isEmpty()) {
        const QList<MSSection> stored = *server().sections;
        co_return stored;
    }
    const XmlAnswer answer = co_await get(u"library/sections"_s);
    // These pointers lead into answer.root, so answer has to outlive the list.
    QList<const XmlElement*> music;
    for (const XmlElement* directory : descendantsNamed(answer.root, u"Directory")) {
        // Of the sections a server offers, those of type "artist" are the music ones; the others
        // are passed over.
        if (directory->attribute(u"type") == u"artist")
            music.append(directory);
    }
    const QList<MSSection> sections = readEach(music, [](const XmlElement& item) { return sectionFromPlex(item); });
    // An answer without music sections is returned as it is but not stored, so the earlier list
    // and selection survive it.
    if (!sections.isEmpty()) {
        const std::optional<QString> selected = server().selectedSectionKey;
        // The selection is kept while its key still exists and otherwise moves to the first
        // section: with "3" selected and sections "1" and "5" returned, "1" becomes the selection.
        const bool kept = selected
            && std::any_of(sections.begin(), sections.end(), [&](const MSSection& s) { return s.key == *selected; });
        server().sections = sections;
        if (!kept)
            server().selectedSectionKey = sections.first().key;
        // Told only after both the list and the selection are in place, so a listener does not see
        // a new list with a stale key.
        server().notifyChanged();
    }
    co_return sections;
}

// Gathers the server's identity from its root document, refreshes the sections, then counts the
// tracks of the selected one. The result is stored only at the end, so a failure on the way leaves
// the earlier info untouched.
QCoro::Task<MusicServerInfo> PlexClient::getServerInfo()
{
    const XmlAnswer rootAnswer = co_await fetch(newRequest("GET", QString()));
    auto plexInfo = std::make_shared<const PlexServerInfo>(
        readOrFail(rootAnswer.response, [&] { return plexServerInfoFromXml(rootAnswer.root); }));
    // Has to run before selectedSection() is read below: it brings the current scan state and may
    // move the selection.
    co_await listLibraryViews(true);

    MusicServerInfo info;
    info.status = u"ok"_s;
    info.type = u"Plex Media Server"_s;
    info.serverVersion = plexInfo->version;
    ScanStatus scan;
    if (const std::optional<MSSection> section = server().selectedSection()) {
        scan.scanning = section->refreshing;
        scan.lastScan = section->scannedAt;
        // Type 10 asks for tracks, as in listSongs. One item is enough, since the count comes from
        // totalSize and not from the items returned.
        HttpQuery query { { u"type"_s, u"10"_s } };
        query.append(pageQuery(1, 1));
        const XmlAnswer count = co_await get(u"library/sections/"_s + encodeUrlPart(section->key) + u"/all"_s, query);
        scan.count = totalOf(count);
    }
    info.scanStatus = scan;
    info.plexServerInfo = plexInfo;
    // itemAddress takes the machine identifier from here, which saves it this whole round of
    // requests.
    server().info = info;
    co_return info;
}

// Library.

QCoro::Task<PagedList<Artist>> PlexClient::listArtists(ArtistListQuery query)
{
    // Artists are not filtered by genre here, so such a query is answered with an empty page and
    // no request.
    if (query.genreId)
        co_return emptyPage<Artist>(query.page, query.pageSize);
    // Sends a request only when no sections are stored yet. Without it the very first listing
    // would find no selected section and come back empty.
    co_await listLibraryViews(false);
    const std::optional<QString> section = selectedSection();
    if (!section)
        co_return emptyPage<Artist>(query.page, query.pageSize);
    HttpQuery params {
        { u"type"_s, u"8"_s },
        { u"includeAdvanced"_s, u"1"_s },
        { u"includeCollections"_s, u"1"_s },
        { u"includeExternalMedia"_s, u"1"_s },
    };
    params.append(pageQuery(query.page, query.pageSize));
    // Has to work on the finished list, as a rating replaces an entry of the same key instead of
    // adding a second one.
    addRatingFilters(params, query.rating, query.starred);
    if (query.keyword)
        params.append({ u"title"_s, *query.keyword });
    const XmlAnswer answer = co_await get(u"library/sections/"_s + encodeUrlPart(*section) + u"/all"_s, params);
    co_return PagedList<Artist> { readEach(answer.root.children,
                                      [this](const XmlElement& item) { return readArtist(item); }),
        totalOf(answer), query.page, query.pageSize };
}

QCoro::Task<PagedList<Album>> PlexClient::listAlbums(AlbumListQuery query)
{
    co_await listLibraryViews(false);
    const std::optional<QString> section = selectedSection();
    if (!section)
        co_return emptyPage<Album>(1, query.pageSize);
    // The paging is written out instead of taken from pageQuery because a page size of 0 has a
    // meaning here: the start is then 0 for every page and 1000 albums are asked for. The returned
    // page still reports the size the caller passed.
    HttpQuery params {
        { u"type"_s, u"9"_s },
        { u"sort"_s, sortParameter(query.sorts) },
        { u"includeAdvanced"_s, u"1"_s },
        { u"includeCollections"_s, u"1"_s },
        { u"includeExternalMedia"_s, u"1"_s },
        { u"X-Plex-Container-Start"_s, QString::number(query.pageSize * (query.page - 1)) },
        { u"X-Plex-Container-Size"_s, QString::number(query.pageSize > 0 ? query.pageSize : 1000) },
    };
    addRatingFilters(params, query.rating, query.starred);
    if (query.keyword)
        params.append({ u"title"_s, *query.keyword });
    if (query.artistId)
        params.append({ u"artist.id"_s, *query.artistId });
    // The id is the key that listGenres reads from the server. Of the three library lists this is
    // the one that filters by genre; artists and songs answer such a query with an empty page.
    if (query.genreId)
        params.append({ u"genre"_s, *query.genreId });
    const XmlAnswer answer = co_await get(u"library/sections/"_s + encodeUrlPart(*section) + u"/all"_s, params);
    co_return PagedList<Album> { readEach(
                                     answer.root.children, [this](const XmlElement& item) { return readAlbum(item); }),
        totalOf(answer), query.page, query.pageSize };
}

QCoro::Task<PagedList<Song>> PlexClient::listSongs(SongListQuery query)
{
    // Checked before the sections are loaded, so a genre query costs no request at all.
    if (query.genreId)
        co_return emptyPage<Song>(1, query.pageSize);
    co_await listLibraryViews(false);
    const std::optional<QString> section = selectedSection();
    if (!section)
        co_return emptyPage<Song>(query.page, query.pageSize);
    HttpQuery params {
        { u"type"_s, u"10"_s },
        { u"sort"_s, sortParameter(query.sorts) },
        { u"includeCollections"_s, u"1"_s },
        { u"includeExternalMedia"_s, u"1"_s },
    };
    params.append(pageQuery(query.page, query.pageSize));
    // The filters add up: an artist, an album and a keyword given together all have to match.
    if (query.artistId)
        params.append({ u"artist.id"_s, *query.artistId });
    if (query.albumId)
        params.append({ u"album.id"_s, *query.albumId });
    addRatingFilters(params, query.rating, query.starred);
    if (query.keyword)
        params.append({ u"title"_s, *query.keyword });
    const XmlAnswer answer = co_await get(u"library/sections/"_s + encodeUrlPart(*section) + u"/all"_s, params);
    co_return songPage(answer, query.page, query.pageSize);
}

QCoro::Task<PagedList<FolderEntry>> PlexClient::listFolders(int page, QString parentId, int pageSize)
{
    // Unlike the artist, album and song lists, this does not load the sections itself. It relies
    // on a selection made earlier and answers with a known total of 0 when there is none.
    const std::optional<QString> section = selectedSection();
    if (!section)
        co_return emptyPage<FolderEntry>(page, pageSize, 0);
    HttpQuery params {
        { u"includeAdvanced"_s, u"1"_s },
        { u"includeCollections"_s, u"1"_s },
        { u"includeExternalMedia"_s, u"1"_s },
    };
    params.append(pageQuery(page, pageSize));
    // Without a parent the request covers the top level of the section.
    if (!parentId.isEmpty())
        params.append({ u"parent"_s, parentId });
    const XmlAnswer answer = co_await get(u"library/sections/"_s + encodeUrlPart(*section) + u"/folder"_s, params);

    QList<const XmlElement*> taken;
    for (const XmlElement& item : answer.root.children) {
        // In this answer an item without a type is a folder and one of type "track" is a song.
        // Other types are skipped, so a page can hold fewer entries than the page size.
        const std::optional<QString> type = item.attribute(u"type");
        if (!type || *type == u"track")
            taken.append(&item);
    }
    const QString sectionKey = *section;
    const QList<FolderEntry> entries = readEach(taken, [&](const XmlElement& item) {
        if (item.hasAttribute(u"type"))
            return FolderEntry { readSong(item) };
        ServerFolder folder(u"plex"_s, server().id, sectionKey);
        const QString key = item.attributeOr(u"key");
        // Takes what follows the last "=" of the key, so "/library/sections/2/folder?parent=57"
        // gives "57", the value a later call passes as parentId. Without a "=" lastIndexOf returns
        // -1 and the whole key is kept.
        folder.id = key.mid(key.lastIndexOf(u'=') + 1);
        folder.title = item.attributeOr(u"title");
        folder.path = folder.title;
        return FolderEntry { folder };
    });
    co_return PagedList<FolderEntry> { entries, totalOf(answer), page, pageSize };
}

QCoro::Task<PagedList<Song>> PlexClient::listAlbumSongs(QString albumId, int pageSize, int page)
{
    // No paging is sent, so one request asks for the complete album. The result says page 1 with
    // size 0 whatever the caller asked for.
    Q_UNUSED(pageSize);
    Q_UNUSED(page);
    const HttpQuery params { { u"excludeAllLeaves"_s, u"1"_s } };
    const XmlAnswer answer = co_await get(u"library/metadata/"_s + encodeUrlPart(albumId) + u"/children"_s, params);
    co_return songPage(answer, 1, 0);
}

QCoro::Task<std::optional<Song>> PlexClient::getSong(QString songId)
{
    const XmlAnswer answer = co_await get(u"library/metadata/"_s + encodeUrlPart(songId), itemQuery(12));
    // An answer without items means there is no such song and is no error; HTTP failures and
    // unreadable answers still throw.
    if (answer.root.children.isEmpty())
        co_return std::nullopt;
    co_return readOrFail(answer.response, [&] { return std::optional<Song>(readSong(answer.root.children.first())); });
}

QCoro::Task<std::optional<Album>> PlexClient::getAlbum(QString albumId)
{
    // 14 takes in the whole parameter list, two entries more than getSong sends.
    const XmlAnswer answer = co_await get(u"library/metadata/"_s + encodeUrlPart(albumId), itemQuery(14));
    if (answer.root.children.isEmpty())
        co_return std::nullopt;
    co_return readOrFail(
        answer.response, [&] { return std::optional<Album>(readAlbum(answer.root.children.first())); });
}

QCoro::Task<std::optional<Artist>> PlexClient::getArtistDetail(QString artistId)
{
    const XmlAnswer answer = co_await get(u"library/metadata/"_s + encodeUrlPart(artistId), itemQuery(14));
    if (answer.root.children.isEmpty())
        co_return std::nullopt;
    // A reference into answer, which stays alive in this coroutine until the artist is returned.
    const XmlElement& item = answer.root.children.first();
    Artist artist = readOrFail(answer.response, [&] { return readArtist(item); });
    // Similar artists come from the first "Related" element, and in it from the first group of
    // type "artist". Without such a group the list stays as readArtist left it.
    const QList<const XmlElement*> related = descendantsNamed(item, u"Related");
    if (!related.isEmpty()) {
        for (const XmlElement& group : related.first()->children) {
            if (group.attribute(u"type") == u"artist") {
                artist.similarArtists
                    = readEach(group.children, [this](const XmlElement& similar) { return readArtist(similar); });
                break;
            }
        }
    }
    co_return std::optional<Artist>(std::move(artist));
}

// The answer is a list of groups, each with its own type. Several groups of one type are appended
// to the same list in the order they arrive, and a group of another type or none is ignored. The
// search names no section, so it is not bound to the selected one.
QCoro::Task<ServerSearchResult> PlexClient::searchAll(QString keyword, SearchOptions options)
{
    Q_UNUSED(options);
    const HttpQuery params {
        { u"query"_s, keyword },
        { u"searchTypes"_s, u"artist,album,track"_s },
        { u"limit"_s, u"100"_s },
        { u"includeExternalMedia"_s, u"1"_s },
        { u"includeCollections"_s, u"1"_s },
    };
    const XmlAnswer answer = co_await get(u"hubs/search"_s, params);
    ServerSearchResult result;
    for (const XmlElement& group : answer.root.children) {
        const QString type = group.attributeOr(u"type");
        if (type == u"track")
            result.songs.append(readSongs(group));
        else if (type == u"album")
            result.albums.append(readEach(group.children, [this](const XmlElement& item) { return readAlbum(item); }));
        else if (type == u"artist")
            result.artists.append(
                readEach(group.children, [this](const XmlElement& item) { return readArtist(item); }));
    }
    co_return result;
}

// Asks for the genres of albums, type 9, which matches their one use as a filter in listAlbums.
// Like listFolders it needs a section selected earlier and gives an empty list without one.
QCoro::Task<QList<Genre>> PlexClient::listGenres()
{
    const std::optional<QString> section = selectedSection();
    if (!section)
        co_return QList<Genre>();
    const HttpQuery params { { u"type"_s, u"9"_s } };
    const XmlAnswer answer = co_await get(u"library/sections/"_s + encodeUrlPart(*section) + u"/genre"_s, params);
    QList<Genre> genres;
    for (const XmlElement& item : answer.root.children) {
        Genre genre(u"plex"_s, server().id, *section);
        genre.id = item.attributeOr(u"key");
        genre.name = item.attributeOr(u"title");
        genres.append(genreSortKeys(genre));
    }
    co_return genres;
}

// Playlists.

QCoro::Task<PagedList<Playlist>> PlexClient::listPlaylists(int pageSize)
{
    // A page size of 0 or less leaves the container size out and so sets no limit from this side.
    // The start is fixed at 0, hence the page number 1 in the result.
    HttpQuery params { { u"playlistType"_s, u"audio"_s }, { u"X-Plex-Container-Start"_s, u"0"_s } };
    if (pageSize > 0)
        params.append({ u"X-Plex-Container-Size"_s, QString::number(pageSize) });
    const XmlAnswer answer = co_await get(u"playlists"_s, params);
    co_return PagedList<Playlist> { readEach(answer.root.children,
                                        [this](const XmlElement& item) { return readPlaylist(item); }),
        totalOf(answer), 1, pageSize };
}

QCoro::Task<std::optional<Playlist>> PlexClient::getPlaylist(QString playlistId)
{
    const XmlAnswer answer = co_await get(u"playlists/"_s + encodeUrlPart(playlistId));
    if (answer.root.children.isEmpty())
        co_return std::nullopt;
    co_return readOrFail(
        answer.response, [&] { return std::optional<Playlist>(readPlaylist(answer.root.children.first())); });
}

QCoro::Task<PagedList<Song>> PlexClient::listPlaylistSongs(
    QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts)
{
    // No sort is sent, so the songs keep the order in which the server returns them.
    Q_UNUSED(sorts);
    HttpQuery params { { u"type"_s, u"track"_s } };
    params.append(pageQuery(page, pageSize));
    const XmlAnswer answer = co_await get(u"playlists/"_s + encodeUrlPart(playlistId) + u"/items"_s, params);
    co_return songPage(answer, page, pageSize);
}

QCoro::Task<QString> PlexClient::itemAddress(QStringList songIds)
{
    if (!server().info || !server().info->plexServerInfo)
        co_await getServerInfo();
    const QString machine
        = server().info && server().info->plexServerInfo ? server().info->plexServerInfo->machineIdentifier : QString();
    co_return u"server://"_s + machine + u'/' + libraryIdentifier + u"/library/metadata/"_s + songIds.join(u',');
}

QCoro::Task<std::optional<QString>> PlexClient::createPlaylist(QString name)
{
    // A playlist is created empty: with no ids the address simply ends in "/library/metadata/".
    // Songs are added afterwards through updatePlaylist.
    const QStringList noSongs;
    const QString uri = co_await itemAddress(noSongs);
    const HttpQuery params {
        { u"type"_s, u"audio"_s },
        { u"title"_s, name },
        { u"smart"_s, u"0"_s },
        { u"uri"_s, uri },
    };
    const XmlAnswer answer = co_await fetch(newRequest("POST", u"playlists"_s, params));
    if (answer.root.children.isEmpty())
        co_return std::nullopt;
    // Only the id is needed, but it is read through readPlaylist so that it has the same form as
    // the ids of listed playlists.
    const Playlist created = readOrFail(answer.response, [&] { return readPlaylist(answer.root.children.first()); });
    co_return std::optional<QString>(created.itemId);
}

// Sends one request per entry, one after the other, and goes on past failures so that a single bad
// entry does not stop the rest. If any failed, it throws once at the end, based on the first
// failure. The parameters are taken by value because the coroutine still uses them after it has
// been suspended.
QCoro::Task<void> PlexClient::sendEach(QStringList entries, QByteArray method, QString pathPrefix, QString what)
{
    QStringList failed;
    std::optional<HttpError> firstFailure;
    for (const QString& entry : entries) {
        // Past a dead line the rest cannot succeed either; they count as failed.
        if (firstFailure && firstFailure->lineUnreachable()) {
            failed.append(entry);
            continue;
        }
        try {
            co_await httpClient()->send(newRequest(method, pathPrefix + encodeUrlPart(entry)));
        } catch (const HttpError& error) {
            // Only an HttpError is collected; any other exception leaves the loop at once.
            failed.append(entry);
            if (!firstFailure)
                firstFailure = error;
        }
    }
    if (failed.isEmpty())
        co_return;
    MSErrorInfo info = firstFailure->info() ? *firstFailure->info() : MSErrorInfo(MSExceptionType::unknown);
    // The failed entries travel with the error, so a caller can tell which ones are left.
    info.data = failed;
    // Reads like "Deleting failed for 2 of 5: 11, 14 (...)". The entries and the message go in
    // with a single arg call, so a "%5" inside an entry is not taken for a placeholder.
    const QString message = u"%1 failed for %2 of %3: %4 (%5)"_s.arg(what)
                                .arg(failed.size())
                                .arg(entries.size())
                                .arg(failed.join(u", "_s), firstFailure->message());
    throw firstFailure->recognised(info, message);
}

QCoro::Task<bool> PlexClient::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    const QString playlistPath = u"playlists/"_s + encodeUrlPart(playlistId);
    // One call makes one kind of change: additions come first, then removals, and a name is sent
    // only when both lists are empty.
    if (!update.addSongIds.isEmpty()) {
        const QString uri = co_await itemAddress(update.addSongIds);
        const HttpQuery params { { u"uri"_s, uri } };
        co_await httpClient()->send(newRequest("PUT", playlistPath + u"/items"_s, params));
        co_return true;
    }
    if (update.removeIndexes.isEmpty()) {
        if (update.name) {
            const HttpQuery params { { u"title"_s, *update.name } };
            co_await httpClient()->send(newRequest("PUT", playlistPath, params));
        }
        co_return true;
    }
    // Each entry goes into the path of its own DELETE. Entries removed before a failure stay
    // removed, and the error names the others.
    co_await sendEach(update.removeIndexes, "DELETE", playlistPath + u"/items/"_s, u"Removing from the playlist"_s);
    co_return true;
}

QCoro::Task<bool> PlexClient::deletePlaylist(QString playlistId)
{
    co_await httpClient()->send(newRequest("DELETE", u"playlists/"_s + encodeUrlPart(playlistId)));
    co_return true;
}

// Removes the items from the server's library, not from a playlist. It returns true only when
// every request succeeded, as sendEach throws otherwise.
QCoro::Task<bool> PlexClient::deleteItems(QStringList ids)
{
    co_await sendEach(ids, "DELETE", u"library/metadata/"_s, u"Deleting"_s);
    co_return true;
}

// Ratings, plays and lyrics.

QCoro::Task<bool> PlexClient::rateItem(int rating, ItemTarget target)
{
    // The most specific id wins: the item's own, then the album, then the artist. With none of
    // them set nothing is sent and the result is false.
    const std::optional<QString> key = target.id ? target.id : target.albumId ? target.albumId : target.artistId;
    if (!key)
        co_return false;
    const HttpQuery params {
        { u"key"_s, *key },
        { u"identifier"_s, libraryIdentifier },
        { u"rating"_s, QString::number(rating) },
    };
    co_await httpClient()->send(newRequest("PUT", u":/rate"_s, params));
    co_return true;
}

// A favourite is simply an item rated 10, the value the starred filter looks for, so this
// overwrites a rating given before.
QCoro::Task<bool> PlexClient::addFavorite(ItemTarget target)
{
    co_return co_await rateItem(10, std::move(target));
}

// Rating 0 takes the item out of the starred filter; the rating it had before it became a
// favourite is not brought back.
QCoro::Task<bool> PlexClient::removeFavorite(ItemTarget target)
{
    co_return co_await rateItem(0, std::move(target));
}

QCoro::Task<void> PlexClient::scrobble(QString songId, bool submission, qint64 timeMs)
{
    Q_UNUSED(submission);
    Q_UNUSED(timeMs);
    const HttpQuery params { { u"key"_s, songId }, { u"identifier"_s, libraryIdentifier } };
    co_await httpClient()->send(newRequest("GET", u":/scrobble"_s, params));
}

// Fetches one lyric stream and turns it into LRC text. Failures are logged and give no candidate
// instead of an exception, so one broken stream does not cost listLyricCandidates the others.
QCoro::Task<std::optional<LyricsInfo>> PlexClient::lyricCandidate(QString streamId, QString title, QString artist)
{
    try {
        const HttpQuery params { { u"format"_s, u"xml"_s } };
        const XmlAnswer answer = co_await get(u"library/streams/"_s + encodeUrlPart(streamId), params);
        if (answer.root.children.isEmpty())
            co_return std::nullopt;
        const XmlElement& lyrics = answer.root.children.first();
        // The stream id serves as the id of the candidate, and a stream that names no provider is
        // labelled "plex".
        co_return LyricsInfo { title, artist, streamId, lyrics.attributeOr(u"provider", u"plex"_s),
            plexLyricsToLrc(lyrics.children) };
    } catch (const std::exception& error) {
        qDebug().noquote() << u"lyricError: "_s + errorText(error);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<LyricsInfo>> PlexClient::listLyricCandidates(LyricQuery query)
{
    if (!query.lyricRef)
        throw HttpError(MSErrorInfo(MSExceptionType::missingParameter), HttpRequest("GET", QUrl(currentBaseUrl())),
            u"No lyric reference for this song"_s);
    QStringList streamIds = query.lyricRef->split(u',');
    // The first part of the reference is not a stream id. "a,21,,34" leaves 21 and 34 once the
    // blank part is removed too. split returns at least one part even for an empty text, so there
    // is always a first one to remove.
    streamIds.removeFirst();
    streamIds.removeIf([](const QString& id) { return id.trimmed().isEmpty(); });

    // All streams at once; the answers are taken in stream order.
    std::vector<QCoro::Task<std::optional<LyricsInfo>>> pending;
    pending.reserve(std::size_t(streamIds.size()));
    for (const QString& id : streamIds)
        pending.push_back(lyricCandidate(id, query.title, query.artist));
    QList<LyricsInfo> candidates;
    for (auto& task : pending) {
        // Waiting here does not hold up the other requests. The order of the candidates therefore
        // follows the reference and not the speed of the answers.
        std::optional<LyricsInfo> candidate = co_await std::move(task);
        if (candidate)
            candidates.append(std::move(*candidate));
    }
    co_return candidates;
}

// Media URLs. They carry the token in their query because the player and the
// image loader fetch them without this client's headers; never log them.

QString PlexClient::streamUrl(QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality)
{
    Q_UNUSED(format);
    const QString token = mediaServerToken().value_or(QString());
    const QString base = currentBaseUrl();
    // The original file is addressed directly by its part key, while every other quality goes
    // through the transcoder below. Only this branch needs the path, so only here is a missing one
    // an error.
    if (quality == AudioQuality::origin) {
        if (!path)
            throw HttpError(MSErrorInfo(MSExceptionType::missingParameter), HttpRequest("GET", QUrl(base)),
                u"No media part for this song"_s);
        // The part key is the text before the first comma, and its leading slash is dropped
        // because the base already ends with one: "/library/parts/7/file.flac,21" gives
        // "library/parts/7/file.flac".
        const QString partKey = path->section(u',', 0, 0).mid(1);
        const HttpQuery query { { u"X-Plex-Token"_s, token }, { u"X-Plex-Platform"_s, u"MacOSX"_s } };
        return base + partKey + u'?' + QString::fromLatin1(encodeQuery(query));
    }
    // A new random session per call keeps two transcodes apart. It also makes the URL differ each
    // time for the same song, so the URL cannot serve as a cache key.
    const HttpQuery query {
        { u"path"_s, u"/library/metadata/"_s + songId },
        { u"directPlay"_s, u"0"_s },
        { u"musicBitrate"_s, QString::number(transcodeBitRate(quality)) },
        { u"session"_s, randomAlphanumeric(16) },
        { u"X-Plex-Token"_s, token },
        { u"X-Plex-Platform"_s, u"iOS"_s },
    };
    return base + u"music/:/transcode/universal/start?"_s + QString::fromLatin1(encodeQuery(query));
}

QStringList PlexClient::coverUrls(QString id, QString album, QString artist, QString secondId, CoverType type)
{
    Q_UNUSED(id);
    Q_UNUSED(album);
    Q_UNUSED(artist);
    Q_UNUSED(type);
    // Without an image the list still holds one entry, an empty text, so callers find exactly one
    // element in both cases.
    if (secondId.isEmpty())
        return { QString() };
    const QString token = mediaServerToken().value_or(QString());
    // The image address is itself a parameter of the request, and the token is needed twice:
    // inside "url" for the image and at the top level for the photo request. encodeQuery has to
    // escape the inner "?" and "=" so that they stay part of the value.
    const HttpQuery query {
        { u"width"_s, u"600"_s },
        { u"height"_s, u"600"_s },
        { u"minSize"_s, u"1"_s },
        { u"upscale"_s, u"1"_s },
        { u"url"_s, secondId + u"?X-Plex-Token="_s + token },
        { u"X-Plex-Token"_s, token },
    };
    return { currentBaseUrl() + u"photo/:/transcode?"_s + QString::fromLatin1(encodeQuery(query)) };
}
