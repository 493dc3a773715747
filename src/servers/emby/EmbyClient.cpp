/*
 * Supplies what Emby needs on top of the shared MediaBrowserClient: a constant description of the
 * server kind, a dialect of field lists and texts, and overrides for playlists, lyrics, covers and
 * folders. The constructor hands the kind and the dialect to the base class. The overrides that
 * talk to the server build a request with newRequest, await send and read the JSON answer.
 * Playlist and top-level folder listings await the library views before they read the selected
 * section. Lyrics are the exception in authentication: their identity travels in the query instead
 * of the header.
 */
#include "servers/emby/EmbyClient.h"

#include "model/EntityReaders.h"
#include "model/LyricConverters.h"
#include "model/MusicServerSettings.h"
#include "model/Playlist.h"
#include "model/ServerCredential.h"
#include "model/ServerFolder.h"
#include "model/Song.h"
#include "servers/ServerKinds.h"
#include "servers/emby/MediaBrowserProtocol.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// Has to stay constexpr: embyServerKind is constinit and calls this in its initialiser, so work
// that needs run time would not compile. Flags not set here keep the defaults of ServerAbilities.
constexpr ServerAbilities embyAbilities()
{
    ServerAbilities can;
    can.directDecadeFilter = true;
    can.songRatingFilter = false;
    can.albumRatingFilter = false;
    can.sortsByStarTime = false;
    can.deletesDuplicates = true;
    can.transcodesToAac = true;
    can.sortsPlaylists = true;
    return can;
}

// A const object at namespace scope is private to its source file by default; extern makes this
// one visible to others. constinit has it ready before any dynamic initialiser runs, so start-up
// order does not matter. The designated initialisers must follow the order in which ServerKind
// declares its fields.
extern constinit const ServerKind embyServerKind {
    .type = MusicServerType::emby,
    .displayName = u"Emby",
    .logoTint = u"#3F9B36",
    .logoInitials = u"E",
    .defaultHttpPort = 8096,
    .defaultHttpsPort = 8920,
    .loginAddress = LoginAddress::host,
    .passwordOptional = true,
    .makeClient = [](ServerConfig& server, const ClientContext& context) -> std::shared_ptr<MusicServerClient> {
        return std::make_shared<EmbyClient>(server, context.http);
    },
    .makeInterceptor = nullptr,
    .credentialHeaders =
        [](const ServerCredential& credential, const MusicServerSettings& device) {
            return HttpHeaders { { "authorization",
                mediabrowser::authorization(
                    device, credential.token, mediabrowser::HeaderValues::withoutBreakingCharacters) } };
        },
    .loginBody = mediabrowser::loginBody,
    .sortWord = mediabrowser::sortKey,
    .directionWord = mediabrowser::sortOrder,
    .originFormat = u"origin",
    .streamUrlCarriesCredential = false,
    .streamSessionKey = {},
    .keptAlive = true,
    .pingConnects = true,
    .downloadResolvesRedirects = true,
    .freshTransformSettings = false,
    .directModeHomeSuggestion = HomeSuggestionType::song,
    .incrementalSync = true,
    .maxRating = 10.0,
    .showsRating = false,
    .marksPlayed = true,
    .createsPlaylists = false,
    .listsAllPlaylists = false,
    .datesPlaylists = true,
    .ownFolders = true,
    .namesInsteadOfIds = false,
    .searchesArtistsByFilter = false,
    .mixedRandomPageSize = 0,
    .songsDroppedAtSchema = 0,
    .abilities = embyAbilities(),
};

const MediaBrowserDialect& EmbyClient::embyDialect()
{
    // The values are positional and must follow the member order of MediaBrowserDialect; two
    // neighbouring field lists swapped by mistake would still compile. The static is built on the
    // first call and lives until the program ends, so the reference given to the base class
    // outlasts ordinary clients.
    static const MediaBrowserDialect dialect {
        u"Emby"_s,
        u"failed to fetch scheduled tasks: "_s,
        { u"music"_s, u"audiobooks"_s },
        u"AudioInfo,SortName,MediaSources,DateCreated,ProductionYear"_s,
        u"ItemCounts,PrimaryImageAspectRatio,BasicSyncInfo,CanDelete,MediaSourceCount,MediaSources,ProductionYear"_s,
        u"SortName,BasicSyncInfo,ChildCount,DateCreated,ProductionYear"_s,
        u"PrimaryImageAspectRatio,SortName,BasicSyncInfo"_s,
        u"BasicSyncInfo,SortName,Overview,PrimaryImageAspectRatio"_s,
        u"BasicSyncInfo,CanDelete,Container,PrimaryImageAspectRatio,ProductionYear,Status,EndDate,Prefix"_s,
        u"SortName,CanDelete,MediaSources,DateCreated,ProductionYear"_s,
        std::nullopt,
        u"Primary,Backdrop,Thumb"_s,
    };
    return dialect;
}

EmbyClient::EmbyClient(ServerConfig& server, HttpClient* httpClient)
    : MediaBrowserClient(server, httpClient, embyServerKind, embyDialect())
{
}

HttpRequest EmbyClient::libraryViewsRequest()
{
    return newRequest("GET", userPath(u"Views"_s));
}

QString EmbyClient::datePlayedText(qint64 timeMs) const
{
    return mediabrowser::embyDatePlayed(timeMs);
}

QCoro::Task<PagedList<Playlist>> EmbyClient::listPlaylists(int pageSize)
{
    // Awaited before the query is built because selectedSection() is read below; the returned
    // views themselves are not needed. With no section selected, ParentId goes out empty.
    co_await listLibraryViews(false);
    HttpQuery params {
        { u"sortBy"_s, u"SortName"_s },
        { u"sortOrder"_s, u"Ascending"_s },
        { u"ParentId"_s, selectedSection().value_or(QString()) },
        { u"IncludeItemTypes"_s, u"Playlist"_s },
        { u"Recursive"_s, u"true"_s },
        { u"fields"_s, dialect().playlistFields },
        { u"startIndex"_s, u"0"_s },
        { u"ImageTypeLimit"_s, u"1"_s },
        { u"EnableImageTypes"_s, u"Primary,Backdrop,Thumb"_s },
    };
    // A pageSize of 0 or less sends no Limit and leaves the number of entries to the server.
    // startIndex is fixed at 0, so the listing starts at the first playlist on each call.
    if (pageSize > 0)
        params.append({ u"Limit"_s, QString::number(pageSize) });
    const HttpResponse response = co_await send(newRequest("GET", userPath(u"Items"_s), params));
    co_return readPlaylists(response, pageSize);
}

QCoro::Task<std::optional<QString>> EmbyClient::createPlaylist(QString name)
{
    HttpRequest request = newRequest(
        "POST", u"Playlists"_s, { { u"Name"_s, name }, { u"Ids"_s, QString() }, { u"MediaType"_s, u"Audio"_s } });
    const HttpResponse response = co_await send(std::move(request));
    const QJsonValue id = objectOf(response).value(u"Id");
    // Only a text counts as an id. toString() would turn a missing or numeric "Id" into an empty
    // string, which a caller could not tell from a created playlist.
    if (!id.isString())
        co_return std::nullopt;
    co_return id.toString();
}

HttpQuery EmbyClient::identityQuery() const
{
    const ServerCredential* credential = activeCredential();
    const MusicServerSettings* identity = server().registry();
    // Stands in when the server has no registry. Being const like *identity, it lets the
    // conditional below yield a reference, so the settings are not copied on the way into the
    // call. A missing credential is passed on as no token.
    const MusicServerSettings none;
    return mediabrowser::authorizationQuery(identity ? *identity : none, credential ? credential->token : std::nullopt);
}

QCoro::Task<QList<LyricsInfo>> EmbyClient::listLyricCandidates(LyricQuery query)
{
    // lyricRef carries two values parted by a comma: "a,3" becomes the path
    // Items/<song>/a/Subtitles/3/Stream.js. Splitting an absent or empty reference gives one empty
    // part, so it ends in an empty list without a request, as does a reference without a comma.
    const QStringList parts = query.lyricRef.value_or(QString()).split(u',');
    if (parts.size() < 2)
        co_return QList<LyricsInfo>();
    HttpRequest request = newRequest("GET",
        u"Items/"_s + encodeUrlPart(query.songId) + u'/' + encodeUrlPart(parts.at(0)) + u"/Subtitles/"_s
            + encodeUrlPart(parts.at(1)) + u"/Stream.js"_s,
        identityQuery());
    // This stream is fetched like a file: the identity travels in the query only,
    // and a repeat after a re-login keeps that form with the new token.
    request.removeHeader("authorization");
    // Taken out before the member is overwritten, because the replacement still has to run the
    // original renewal first.
    const std::function<void(HttpRequest&)> renewRequest = request.extras.renewCredential;
    // A QPointer becomes null when the client is destroyed, so a repeat that outlives it leaves
    // the request alone instead of using a dangling this.
    QPointer<EmbyClient> self(this);
    request.extras.renewCredential = [self, renewRequest](HttpRequest& repeat) {
        if (!self)
            return;
        if (renewRequest)
            renewRequest(repeat);
        // Comes after the original renewal, which may have put the header back.
        repeat.removeHeader("authorization");
        // Read anew at the time of the repeat, not captured with the first request, so it holds
        // the token of the new login. The old entries are removed before the new ones are
        // appended; otherwise the repeat could carry two values under one name.
        const HttpQuery identity = self->identityQuery();
        for (const auto& entry : identity)
            repeat.removeQueryItem(entry.first);
        // The loop removes only names that the fresh query contains. Should that query have no
        // Token entry, the old one would survive without this line.
        repeat.removeQueryItem(u"Token"_s);
        repeat.query.append(identity);
    };
    const HttpResponse response = co_await send(std::move(request));
    // An empty body means no candidate and is not parsed at all.
    if (response.body.isEmpty())
        co_return QList<LyricsInfo>();
    const QJsonArray events = objectOf(response).value(u"TrackEvents").toArray();
    co_return QList<LyricsInfo> { LyricsInfo {
        query.title, query.artist, query.songId, u"Emby API"_s, embyLyricsToLrc(events) } };
}

// Only builds texts; no request is made. Ids "a" and "b" give two URLs with a's first, equal ids
// give one, and two empty ids give an empty list.
QStringList EmbyClient::coverUrls(QString id, QString album, QString artist, QString secondId, CoverType type)
{
    Q_UNUSED(album);
    Q_UNUSED(artist);
    Q_UNUSED(type);
    const QString base = currentBaseUrl();
    auto urlOf = [&](const QString& item) {
        // "Items/" is joined on directly, so the base URL has to end with a slash.
        return base + u"Items/"_s + encodeUrlPart(item) + u"/Images/Primary?maxHeight=600&maxWidth=600"_s;
    };
    QStringList urls;
    if (!id.isEmpty())
        urls.append(urlOf(id));
    if (!secondId.isEmpty() && secondId != id)
        urls.append(urlOf(secondId));
    return urls;
}

QCoro::Task<PagedList<FolderEntry>> EmbyClient::listFolders(int page, QString parentId, int pageSize)
{
    QString parent = parentId;
    // An empty parentId stands for the top level, which is the selected section once the views are
    // loaded. Without any view the result is an empty page with total 0 and no item request. A
    // given parent skips the views.
    if (parent.isEmpty()) {
        const QList<MSSection> views = co_await listLibraryViews(false);
        if (views.isEmpty())
            co_return PagedList<FolderEntry> { {}, 0, page, pageSize };
        parent = selectedSection().value_or(QString());
    }
    // Pages count from 1: page 3 with a pageSize of 50 starts at 50 * 2 = 100. Page 0 would ask
    // for a negative StartIndex.
    const HttpQuery params {
        { u"ParentId"_s, parent },
        { u"EnableImageTypes"_s, u"Primary,Backdrop,Thumb"_s },
        { u"ImageTypeLimit"_s, u"1"_s },
        { u"SortBy"_s, u"IsFolder,SortName"_s },
        { u"StartIndex"_s, QString::number(pageSize * (page - 1)) },
        { u"Limit"_s, QString::number(pageSize) },
        { u"Fields"_s, u"BasicSyncInfo,ProductionYear,AudioInfo,SortName,MediaSources,DateCreated,ProductionYear"_s },
    };
    const HttpResponse response = co_await send(newRequest("GET", userPath(u"Items"_s), params));
    const QJsonObject answer = objectOf(response);
    // The total comes from the answer, before the filtering below, so a page can hold fewer
    // entries than were counted for it.
    PagedList<FolderEntry> result { {}, totalOf(answer), page, pageSize };
    const auto read
        = readEach(answer.value(u"Items").toArray(), [this](const QJsonObject& item) -> std::optional<FolderEntry> {
              // Tested before IsFolder, so an audio item becomes a song whatever its folder flag
              // says. An item that is neither audio nor a folder gives none and is skipped when
              // the page is filled.
              if (item.value(u"Type").toString() == u"Audio")
                  return FolderEntry { readSong(item) };
              if (!item.value(u"IsFolder").toBool())
                  return std::nullopt;
              ServerFolder folder(u"emby"_s, serverIdText(), sectionId());
              folder.id = item.value(u"Id").toString();
              folder.title = item.value(u"Name").toString();
              // Holds the folder's own name only, not the chain of its parents.
              folder.path = folder.title;
              return FolderEntry { std::move(folder) };
          });
    for (const std::optional<FolderEntry>& entry : read) {
        if (entry)
            result.items.append(*entry);
    }
    co_return result;
}
