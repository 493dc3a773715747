/*
 * Adapts the shared MediaBrowser client to a Jellyfin server. A constant record describes the kind
 * of server and supplies the factory, header and login callbacks, while a dialect object supplies
 * the field lists and texts the base class needs. The overrides cover calls whose route, body or
 * answer differs here, and they send through inherited helpers. After a login the version is read
 * into the server's info, and later route choices consult that stored value, so the login step has
 * to come before the calls that depend on it.
 */
#include "servers/jellyfin/JellyfinClient.h"

#include "core/Log.h"
#include "model/LyricConverters.h"
#include "model/MusicServerInfo.h"
#include "model/Playlist.h"
#include "model/ServerCredential.h"
#include "servers/ServerKinds.h"
#include "servers/emby/MediaBrowserProtocol.h"

using namespace Qt::StringLiterals;

// Has to be constexpr, because the constinit record below calls it in its initializer. A flag not
// named here keeps the default that ServerAbilities gives it.
constexpr ServerAbilities jellyfinAbilities()
{
    ServerAbilities can;
    can.directDecadeFilter = true;
    can.songRatingFilter = false;
    can.albumRatingFilter = false;
    can.sortsByStarTime = false;
    can.deletesDuplicates = true;
    can.genreScopedAlbums = true;
    can.transcodesToAac = true;
    can.sortsPlaylists = true;
    can.tellsAlbumTypes = true;
    return can;
}

// constinit demands an initializer the compiler can evaluate, so the record is ready before
// dynamic initialization of other globals begins. Captureless lambdas and plain function names
// meet that demand; a capturing lambda would not compile here. The designators must follow the
// order in which the members are declared.
extern constinit const ServerKind jellyfinServerKind {
    .type = MusicServerType::jellyfin,
    .displayName = u"Jellyfin",
    .logoTint = u"#8E4EC6",
    .logoInitials = u"J",
    .defaultHttpPort = 8096,
    .defaultHttpsPort = 8920,
    .loginAddress = LoginAddress::host,
    .passwordOptional = true,
    .makeClient = [](ServerConfig& server, const ClientContext& context) -> std::shared_ptr<MusicServerClient> {
        return std::make_shared<JellyfinClient>(server, context.http);
    },
    .makeInterceptor = nullptr,
    .credentialHeaders =
        [](const ServerCredential& credential, const MusicServerSettings& device) {
            // One header carries both the device details and the token. It is built from the
            // credential passed in, so a token replaced by a later login is picked up the next
            // time the callback runs.
            return HttpHeaders { { "authorization",
                mediabrowser::authorization(device, credential.token, mediabrowser::HeaderValues::percentEncoded) } };
        },
    .loginBody = mediabrowser::loginBody,
    .sortWord = mediabrowser::sortKey,
    .directionWord = mediabrowser::sortOrder,
    .originFormat = u"origin",
    .streamUrlCarriesCredential = false,
    .streamSessionKey = {},
    .keptAlive = true,
    .pingConnects = true,
    .downloadResolvesRedirects = false,
    .freshTransformSettings = false,
    .directModeHomeSuggestion = std::nullopt,
    .incrementalSync = true,
    .maxRating = 10.0,
    .showsRating = false,
    .marksPlayed = true,
    .createsPlaylists = true,
    .listsAllPlaylists = false,
    .datesPlaylists = true,
    .ownFolders = false,
    .namesInsteadOfIds = false,
    .searchesArtistsByFilter = false,
    .mixedRandomPageSize = 0,
    .songsDroppedAtSchema = 0,
    .abilities = jellyfinAbilities(),
};

// Built on first use and kept until the program ends, so the returned reference stays valid. The
// texts are matched to members by position alone: two swapped strings would still compile and
// would send the wrong field list for a call.
const MediaBrowserDialect& JellyfinClient::jellyfinDialect()
{
    static const MediaBrowserDialect dialect {
        u"Jellyfin"_s,
        u"failed to fetch scan status: "_s,
        { u"music"_s, u"books"_s },
        u"SortName,MediaSources,DateCreated"_s,
        u"ItemCounts,PrimaryImageAspectRatio,CanDelete,MediaSourceCount,MediaSources"_s,
        u"SortName,ChildCount,DateCreated"_s,
        u"PrimaryImageAspectRatio,SortName"_s,
        u"SortName,Overview,PrimaryImageAspectRatio"_s,
        u"PrimaryImageAspectRatio,SortName,CanDelete"_s,
        u"SortName,CanDelete,MediaSources,DateCreated"_s,
        u"PrimaryImageAspectRatio,ItemCounts"_s,
        u"Primary,Backdrop,Banner,Thumb"_s,
    };
    return dialect;
}

// The dialect is fetched while the base class is still being constructed, which is why
// jellyfinDialect is static and touches no member.
JellyfinClient::JellyfinClient(ServerConfig& server, HttpClient* httpClient)
    : MediaBrowserClient(server, httpClient, jellyfinServerKind, jellyfinDialect())
{
}

// The user goes in the query and not in the path: user u1 gives UserViews?userId=u1.
HttpRequest JellyfinClient::libraryViewsRequest()
{
    return newRequest("GET", u"UserViews"_s, { { u"userId"_s, userId() } });
}

QString JellyfinClient::datePlayedText(qint64 timeMs) const
{
    return mediabrowser::jellyfinDatePlayed(timeMs);
}

// Without a stored version the answer is false, the same as for a server too old for the newer
// routes. The result can therefore change once afterLogin has filled in the version.
bool JellyfinClient::namesUserInQuery() const
{
    const std::optional<MusicServerInfo>& info = server().info;
    return info && info->serverVersion && mediabrowser::jellyfinNamesUserInQuery(*info->serverVersion);
}

QCoro::Task<void> JellyfinClient::afterLogin()
{
    // The routes of the calls that follow depend on the version; the public
    // information answers without any permission.
    HttpRequest request = newRequest("GET", u"System/Info/Public"_s, HttpQuery(), false);
    // Reading the version is an extra to a login that has already succeeded, so a failure is
    // logged and goes no further. The version known before, if there is one, stays in place.
    try {
        const HttpResponse response = co_await send(std::move(request));
        const QJsonValue version = objectOf(response).value(u"Version");
        if (!version.isString())
            co_return;
        std::optional<MusicServerInfo>& info = server().info;
        // An unchanged version ends here, so listeners are not notified when nothing is new.
        if (info && info->serverVersion == version.toString())
            co_return;
        // Info that exists keeps its other fields and gets just the new version; a server without
        // info gets a fresh record naming the product first.
        if (!info) {
            info.emplace();
            info->type = dialect().productName;
        }
        info->serverVersion = version.toString();
        server().notifyChanged();
    } catch (const std::exception& error) {
        logDebug(u"failed to read the server version: "_s + errorText(error));
    }
}

QCoro::Task<PagedList<Playlist>> JellyfinClient::listPlaylists(int pageSize)
{
    HttpQuery params {
        { u"sortBy"_s, u"SortName"_s },
        { u"sortOrder"_s, u"Ascending"_s },
        { u"recursive"_s, u"true"_s },
        { u"includeItemTypes"_s, u"Playlist"_s },
        { u"fields"_s, dialect().playlistFields },
        { u"startIndex"_s, u"0"_s },
        { u"mediaTypes"_s, u"Audio"_s },
    };
    // A size of zero or less leaves the limit out, so the request sets no bound on the list. A
    // size of 20 adds limit=20, counted from startIndex 0.
    if (pageSize > 0)
        params.append({ u"limit"_s, QString::number(pageSize) });
    const HttpResponse response = co_await send(userRequest("GET", UserRoute::items, std::nullopt, params));
    co_return readPlaylists(response, pageSize);
}

// Creates an empty audio playlist for the current user and returns its id. A status other than
// 200, or an answer without a text Id, gives nullopt.
QCoro::Task<std::optional<QString>> JellyfinClient::createPlaylist(QString name)
{
    HttpRequest request = newRequest("POST", u"Playlists"_s);
    request.body = OrderedJson::object({
                                           { u"Name"_s, name },
                                           { u"Ids"_s, OrderedJson::array() },
                                           { u"UserId"_s, userId() },
                                           { u"MediaType"_s, u"Audio"_s },
                                       })
                       .toText();
    request.setHeader("content-type", "application/json");
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return std::nullopt;
    const QJsonValue id = objectOf(response).value(u"Id");
    if (!id.isString())
        co_return std::nullopt;
    co_return id.toString();
}

QCoro::Task<QList<LyricsInfo>> JellyfinClient::listLyricCandidates(LyricQuery query)
{
    const HttpResponse response
        = co_await send(newRequest("GET", u"Audio/"_s + encodeUrlPart(query.songId) + u"/Lyrics"_s));
    // A missing Lyrics key yields an empty array here, so the caller still gets one candidate,
    // made from no lines. Title and artist are echoed from the query, as the answer is read for
    // its lines alone.
    const QJsonArray lines = objectOf(response).value(u"Lyrics").toArray();
    co_return QList<LyricsInfo> { LyricsInfo {
        query.title, query.artist, query.songId, u"Emby API"_s, jellyfinLyricsToLrc(lines) } };
}

QStringList JellyfinClient::coverUrls(QString id, QString album, QString artist, QString secondId, CoverType type)
{
    Q_UNUSED(album);
    Q_UNUSED(artist);
    Q_UNUSED(secondId);
    Q_UNUSED(type);
    // Only builds the address and sends nothing. The parts are joined without a separator, so the
    // base URL has to end in a slash.
    return { currentBaseUrl() + u"Items/"_s + encodeUrlPart(id) + u"/Images/Primary?fillHeight=600&fillWidth=600"_s };
}
