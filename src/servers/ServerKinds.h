#pragma once

#include "core/Enums.h"
#include "servers/http/HttpRequest.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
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

// A set of the songs page's lists, by their source type ("all_music",
// "starred_music", ...); `other` stands for any type not named here.
class SongSources
{
public:
    enum Source : quint16 {
        allMusic = 1 << 0,
        localMusic = 1 << 1,
        starredMusic = 1 << 2,
        suggest = 1 << 3,
        album = 1 << 4,
        songList = 1 << 5,
        folder = 1 << 6,
        other = 1 << 7,
    };
    static constexpr SongSources all() { return SongSources(0xff); }
    static constexpr SongSources only(std::initializer_list<Source> sources) { return SongSources(0).with(sources); }
    constexpr SongSources with(std::initializer_list<Source> sources) const
    {
        quint16 bits = m_bits;
        for (Source source : sources)
            bits |= source;
        return SongSources(bits);
    }
    constexpr SongSources without(std::initializer_list<Source> sources) const
    {
        quint16 bits = m_bits;
        for (Source source : sources)
            bits &= ~quint16(source);
        return SongSources(bits);
    }
    bool has(QStringView sourceType) const;

private:
    constexpr explicit SongSources(quint16 bits)
        : m_bits(bits)
    {
    }
    quint16 m_bits = 0;
};

// What a server of one kind can do, as the screens ask it: a screen reads
// these instead of naming the kind.
struct ServerAbilities
{
    // In direct mode, the songs page's lists whose search field, filter menu
    // and sort menu the server serves.
    SongSources directSongSearch = SongSources::all();
    SongSources directSongFilter = SongSources::all();
    SongSources directSongSort = SongSources::all();
    // In direct mode, the decade filter (songs and albums) and the file-type
    // filter (songs) work on the server.
    bool directDecadeFilter = false;
    bool directFileTypeFilter = false;
    // In direct mode, the albums and artists pages search on the server, and
    // the albums page filters there.
    bool directAlbumSearch = true;
    bool directAlbumFilter = true;
    // The album orders the server can't give in direct mode.
    std::span<const SortType> directAlbumSortsMissing;
    // The star-rating filter of songs and of albums.
    bool songRatingFilter = true;
    bool albumRatingFilter = true;
    // Albums and artists can be marked favourite.
    bool favourites = true;
    // Songs sort by the time they were added, and favourites by the time they
    // were starred.
    bool sortsByAddTime = true;
    bool sortsByStarTime = true;
    // Albums and artists carry a rating (shown, and filtered by on the
    // artists page).
    bool ratesAlbumsAndArtists = false;
    // The server suggests similar artists and songs.
    bool similar = true;
    // An artist can be matched to the server's metadata agents.
    bool matchesArtists = false;
    // The duplicate songs of the analysis page can be deleted on the server.
    bool deletesDuplicates = false;
    // A genre opens the albums page scoped to it, not the genre's own page.
    bool genreScopedAlbums = false;
    // A playlist's entries are removed by ranges of positions.
    bool removesPlaylistSongsByRange = false;
    // Songs carry replay gain.
    bool replayGain = false;
    // The transcoding formats offered beside MP3.
    bool transcodesToOpus = false;
    bool transcodesToAac = false;
    // The server keeps a list of the most played songs.
    bool frequentlyPlayed = true;
    // The playing song can be located in any list, not only in the one that
    // started the queue.
    bool locatesInAnyList = true;
    // The server has library sections to load at login.
    bool librarySections = true;
    // A playlist's songs can be sorted.
    bool sortsPlaylists = false;
    // Single, EP and compilation albums can be told apart.
    bool tellsAlbumTypes = false;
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

    ServerAbilities abilities;
};

// The six kinds, in the order of their links in the shared server client's chain.
std::span<const ServerKind* const> serverKinds();
const ServerKind& serverKind(MusicServerType type);

// The same, for one kind, through its record: a client hands its own record
// (kind()). Header values are kept to one line whatever a setting holds.
HttpHeaders credentialHeaders(const ServerCredential& credential, const ServerKind& kind);
HttpFields loginBody(const ServerCredential& credential, const ServerKind& kind);
QString sortKeyParam(Sort sort, const ServerKind& kind);
QString sortOrderParam(const SortOption& option, const ServerKind& kind);
// The "format" word of a stream request.
QString streamFormatParam(AudioFormat format, const ServerKind& kind);

// The same, for callers that hold only the kind's enumerator.
HttpHeaders credentialHeaders(const ServerCredential& credential, MusicServerType kind);
HttpFields loginBody(const ServerCredential& credential, MusicServerType kind);
QString sortKeyParam(Sort sort, MusicServerType kind);
QString sortOrderParam(const SortOption& option, MusicServerType kind);
QString streamFormatParam(AudioFormat format, MusicServerType kind);
