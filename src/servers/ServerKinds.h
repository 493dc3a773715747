#pragma once

#include "core/Enums.h"
#include "servers/http/HttpRequest.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>

class HttpClient;
class HttpInterceptor;
class MusicServerClient;
class MusicServerSettings;
class ServerConfig;
class ServerCredential;
struct SortOption;

// Where the connect page's form asks for the server.
enum class LoginAddress {
    // A host field.
    host,
    // An address field that also takes a QuickConnect ID.
    addressOrQuickConnect,
    // No address: the account finds its servers.
    account,
};

// What a new client is handed besides its server record.
struct ClientContext
{
    HttpClient* http = nullptr;
    // Where Plex accounts sign in: the preference read at start; empty for the
    // public service.
    QString plexAccountUrl;
};

// What the rest of the system knows of one server kind: callers outside the
// kind's folder ask its record instead of naming the kind. Each kind defines
// its record beside its client; the kind table (ServerKinds.cpp) lists the six.
// A new kind is its folder, its enumerator and its row in that table.
struct ServerKind
{
    MusicServerType type;
    // Its name and mark (a tinted tile with initials) on the connect page.
    QStringView displayName;
    QStringView logoTint;
    QStringView logoInitials;
    // The ports tried beside an address that names none.
    int defaultHttpPort = 80;
    int defaultHttpsPort = 443;
    // The login form.
    LoginAddress loginAddress = LoginAddress::host;
    bool passwordOptional = false;
    std::shared_ptr<MusicServerClient> (*makeClient)(ServerConfig& server, const ClientContext& context);
    // The kind's link in the shared server client's chain; null for none.
    std::shared_ptr<HttpInterceptor> (*makeInterceptor)();
    // The headers that identify the user; `device` is the identity of the
    // registry holding the credential's server (empty without one).
    HttpHeaders (*credentialHeaders)(const ServerCredential& credential, const MusicServerSettings& device);
    // The login parameters, in the order the server sees them.
    HttpFields (*loginBody)(const ServerCredential& credential, const MusicServerSettings& device);
    // The words for an order and for its direction.
    QString (*sortWord)(Sort sort);
    QString (*directionWord)(bool descending);
    // The "format" word of a stream of the file as it is.
    QStringView originFormat;
    // The token travels in the stream URL, so the player sends no headers.
    bool streamUrlCarriesCredential = false;
    // A query key of stream URLs that changes with every login; a stream is
    // known again without it. Empty for none.
    QStringView streamSessionKey;
    // Whether the keep-alive checks its connected clients.
    bool keptAlive = true;
    // Whether an answered ping alone counts as connected.
    bool pingConnects = true;
    // A download resolves the stream's redirects before it fetches the file.
    bool downloadResolvesRedirects = true;

    // After a login to this kind the transfer settings start afresh instead of
    // only choosing MP3 for transcoding.
    bool freshTransformSettings = false;
    // The home page's suggestions of a current server of this kind in direct mode.
    std::optional<HomeSuggestionType> directModeHomeSuggestion;
    // Whether a sync of this kind asks only for what changed.
    bool incrementalSync = true;

    // Ratings go up to this (5 stars, or 10 for half stars).
    double maxRating = 5.0;
    // Whether a song's rating is shown and a song can be marked played.
    bool showsRating = true;
    bool marksPlayed = true;

    // Playlists: can one be made, may the playlists of other users be listed,
    // does the server tell when one was made.
    bool createsPlaylists = true;
    bool listsAllPlaylists = false;
    bool datesPlaylists = true;

    // The server has a folder tree of its own to browse.
    bool ownFolders = false;
    // Albums and artists are asked for by name (an album's songs through its
    // artist), not by id.
    bool namesInsteadOfIds = false;
    // A search finds artists through the library's keyword filter rather than
    // the search index.
    bool searchesArtistsByFilter = false;
    // A song list mixing random order with another order asks for one page of
    // this many songs in the other order; 0 keeps the caller's page.
    int mixedRandomPageSize = 0;
    // The library version whose upgrade drops this kind's stored songs (their
    // ids changed then); 0 for none.
    int songsDroppedAtSchema = 0;
};

// The six kinds, in the order of their links in the shared server client's chain.
std::span<const ServerKind* const> serverKinds();
const ServerKind& serverKind(MusicServerType type);

// The same, for one kind, through its record. Header values are kept to one
// line whatever a setting holds.
HttpHeaders credentialHeaders(const ServerCredential& credential, MusicServerType kind);
HttpFields loginBody(const ServerCredential& credential, MusicServerType kind);
QString sortKeyParam(Sort sort, MusicServerType kind);
QString sortOrderParam(const SortOption& option, MusicServerType kind);
// The "format" word of a stream request.
QString streamFormatParam(AudioFormat format, MusicServerType kind);
