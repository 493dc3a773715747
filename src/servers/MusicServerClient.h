#pragma once

#include "core/Enums.h"
#include "model/Album.h"
#include "model/Artist.h"
#include "model/Genre.h"
#include "model/Playlist.h"
#include "model/ServerConfig.h"
#include "model/ServerFolder.h"
#include "model/ServerSearchResult.h"
#include "model/Song.h"
#include "servers/PagedList.h"
#include "servers/ServerKinds.h"
#include "servers/ServerResults.h"
#include "servers/http/HttpClient.h"
#include "servers/http/HttpRequest.h"
#include "servers/http/HttpResponse.h"
#include "servers/http/MSError.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Filters of a song list. Without sorts the kinds order by recentAdd descending;
// random true replaces the order by a random one.
struct SongListQuery
{
    int pageSize = 20;
    int page = 1;
    std::optional<QList<SortOption>> sorts;
    std::optional<bool> starred;
    std::optional<int> rating;
    std::optional<QString> suffix;
    std::optional<bool> random;
    std::optional<QString> albumId;
    std::optional<QString> artistId;
    std::optional<QString> keyword;
    std::optional<QString> genreId;
    std::optional<QList<int>> years;
};

struct AlbumListQuery
{
    int pageSize = 20;
    int page = 1;
    std::optional<QList<SortOption>> sorts;
    std::optional<QString> keyword;
    std::optional<int> rating;
    std::optional<QList<int>> years;
    std::optional<QString> artistId;
    std::optional<bool> starred;
    std::optional<QString> genreId;
};

struct ArtistListQuery
{
    int page = 1;
    int pageSize = 20;
    std::optional<QString> keyword;
    std::optional<int> rating;
    std::optional<bool> starred;
    std::optional<QString> genreId;
};

// What to change on a playlist; the kinds' own rules decide between several.
// removeIndexes holds entries in the kind's own form: positions (Subsonic),
// entry ids (Navidrome, Emby, Jellyfin, Plex), or first position and count
// (Audio Station).
struct PlaylistUpdate
{
    QStringList addSongIds;
    QStringList removeIndexes;
    std::optional<QString> name;
    // Audio Station: the song ids the caller saw in the span of removeIndexes,
    // in order; the span is rewritten only while the server still holds them.
    QStringList expectedSpan = {};
};

struct SearchOptions
{
    int albumCount = 20;
    int artistCount = 20;
    int songCount = 20;
    bool full = false; // 500 of each where the kind takes counts
    int songOffset = 0;
};

// One of a song, an album or an artist.
struct ItemTarget
{
    std::optional<QString> id; // a song
    std::optional<QString> albumId;
    std::optional<QString> artistId;
};

struct LyricQuery
{
    QString artist;
    int limit = 1;
    std::optional<QString> lyricRef; // the song's mediaSourceId
    QString songId;
    QString title;
};

struct HostProbeResult
{
    int index = 0;
    bool ok = false;
};

// The one interface the rest of the system uses to talk to a configured server.
// Each ServerConfig owns exactly one client (made by createServerClient); the
// client refers back to its record without owning it. Every operation that
// talks to the server fails with HttpError.
//
// Abilities only some kinds have are small interfaces of their own
// (FolderBrowser, ItemDeleter, MetadataMatcher below); ask with dynamic_cast.
class MusicServerClient : public QObject
{
    Q_OBJECT
public:
    // `kind` is the record of the client's own kind; it outlives every client.
    MusicServerClient(ServerConfig& server, HttpClient* httpClient, const ServerKind& kind);
    ~MusicServerClient() override;

    // Set by a successful login or connection check; cleared before a host
    // search that a dead line started.
    bool connected = false;
    // Index into the server's hosts of the line in use.
    int currentHostIndex = 0;
    // End of the current login session, for the kinds that keep sessions.
    std::optional<QDateTime> sessionExpiry;
    // The longest silence an API request of this client waits through; streams
    // and downloads set none on their own requests.
    std::chrono::milliseconds transferTimeout = HttpRequest::defaultTransferTimeout;

    ServerConfig& server() const { return m_server; }
    HttpClient* httpClient() const { return m_httpClient; }

    // The record of the client's kind: what the rest of the system knows of it.
    // The client and the helpers it calls read the kind from here; none names it.
    const ServerKind& kind() const { return *m_kind; }
    MusicServerType musicServerType() const { return m_kind->type; }
    // The library section the client reads; "default" for kinds without sections.
    virtual QString sectionId() const;
    // What a whole-list walk may rely on. Songs asked for newest first arrive
    // newest first, so a walk may stop at the first page it already holds; a
    // page holds as many items as were asked unless the list has ended, so a
    // short page ends it. Kinds that promise neither keep the base.
    virtual bool listsSongsNewestFirst() const { return false; }
    virtual bool honoursPageSize() const { return false; }
    // authenticate() as a function value for the request extras. Concurrent
    // callers share one login: while one runs, later callers wait for its result.
    std::function<QCoro::Task<bool>()> tokenRefresher();

    // The credential of the server's user name in use, or none.
    ServerCredential* activeCredential() const;
    // The URL of the line in use, ending with "/"; "" without host lines. An
    // index outside the list is reset to the main line.
    QString currentBaseUrl();
    // Built anew for each request, so a request made after a re-login carries the
    // new credential. withTokenRefresh false leaves "tokenRefresh" out: a 401 to
    // such a request is not retried.
    RequestExtras requestExtras(bool withTokenRefresh = true);

    // With a host: does that host answer the ping (no state changes)? Without:
    // make sure the client is logged in and on a reachable line.
    virtual QCoro::Task<bool> ensureConnected(std::optional<QString> host = std::nullopt) = 0;
    virtual QCoro::Task<bool> login() = 0;
    // Logs in again with the active credential through a client without
    // interceptors; false without a credential.
    virtual QCoro::Task<bool> authenticate() = 0;
    // Stores the answer as the server record's info and notifies the registry.
    virtual QCoro::Task<MusicServerInfo> getServerInfo() = 0;

    virtual QCoro::Task<PagedList<Song>> listSongs(SongListQuery query) = 0;
    virtual QCoro::Task<PagedList<Album>> listAlbums(AlbumListQuery query) = 0;
    virtual QCoro::Task<PagedList<Artist>> listArtists(ArtistListQuery query) = 0;
    virtual QCoro::Task<PagedList<Song>> listAlbumSongs(QString albumId, int pageSize, int page = 1) = 0;
    virtual QCoro::Task<PagedList<Playlist>> listPlaylists(int pageSize = 20) = 0;
    virtual QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) = 0;
    virtual QCoro::Task<PagedList<Song>> listPlaylistSongs(
        QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts)
        = 0;
    virtual QCoro::Task<std::optional<QString>> createPlaylist(QString name) = 0;
    virtual QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) = 0;
    virtual QCoro::Task<bool> deletePlaylist(QString playlistId) = 0;
    virtual QCoro::Task<std::optional<Song>> getSong(QString songId) = 0;
    virtual QCoro::Task<std::optional<Album>> getAlbum(QString albumId) = 0;
    virtual QCoro::Task<std::optional<Artist>> getArtistDetail(QString artistId) = 0;
    virtual QCoro::Task<QList<Genre>> listGenres() = 0;
    virtual QCoro::Task<ServerSearchResult> searchAll(QString keyword, SearchOptions options = {}) = 0;
    virtual QCoro::Task<bool> addFavorite(ItemTarget target) = 0;
    virtual QCoro::Task<bool> removeFavorite(ItemTarget target) = 0;
    // Base: fails at once with UnsupportedOperation.
    virtual QCoro::Task<bool> rateItem(int rating, ItemTarget target);
    // Base: completes at once without a request; the play reporter does not wait
    // for it and updates the local play count regardless.
    virtual QCoro::Task<void> scrobble(QString songId, bool submission, qint64 timeMs);
    // Base: an empty list without a request.
    virtual QCoro::Task<QList<Song>> listSimilarSongs(QString songId, int count);
    virtual QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery query) = 0;
    // `path` is the media part path some kinds need (Plex).
    virtual QString streamUrl(QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality)
        = 0;
    // Candidate image URLs, best first.
    virtual QStringList coverUrls(
        QString id, QString album, QString artist, QString secondId, CoverType type = CoverType::song)
        = 0;

    // Host lines.
    // GET url + path with this client's identity headers; a failed probe lasts
    // at least `minimum` when given. Never fails.
    QCoro::Task<HostProbeResult> probeHost(
        int index, QString url, QString path, HttpQuery query, std::optional<std::chrono::milliseconds> minimum);
    // The base URL of a line that answers, or none. Probes all lines at once when
    // the current line is not known to work.
    QCoro::Task<std::optional<QString>> chooseReachableHost(QString path, HttpQuery query = {});
    // Puts the hosts in the new order and uses the chosen line, after checking it
    // answers. False, with nothing changed, otherwise.
    QCoro::Task<bool> switchClientHostLine(HostInfo chosen, QList<HostInfo> newOrder);

    // The floor under a failed probe in a host search.
    static constexpr std::chrono::milliseconds failedProbeFloor { 5000 };

Q_SIGNALS:
    void reloginFinished(bool ok);

protected:
    // A request to base + path, where path is already encoded (use
    // encodeUrlPart for ids in it); it carries the identity headers of the active
    // credential, the kind's credential query and the request extras.
    HttpRequest newRequest(QByteArray method, const QString& path, HttpQuery query = {}, bool withTokenRefresh = true);
    HttpRequest newRequestAt(const QString& baseUrl, QByteArray method, const QString& path, HttpQuery query = {},
        bool withTokenRefresh = true);
    // The GET a line probe sends, or none when there is no login to send it with.
    std::optional<HttpRequest> probeRequest(const QString& url, const QString& path, HttpQuery query);
    // Authentication that travels in the query (Subsonic), from the current login.
    virtual HttpQuery credentialQuery() const { return {}; }
    // The query keys credentialQuery may set; a renewal removes them all first.
    virtual QStringList credentialQueryKeys() const { return {}; }
    // Replaces the credential parts of a request by the current ones.
    void renewCredential(HttpRequest& request) const;
    // The identity headers this client's requests carry; a kind whose servers
    // take another token than the account's swaps it in here.
    virtual HttpHeaders identityHeaders(const ServerCredential& credential) const;

    // The ping of ensureConnected, appended to a base URL; empty for kinds without.
    virtual QString pingPath() const { return {}; }
    // Does the client hold a login session (a token and an expiry)?
    virtual bool hasSession() const { return false; }
    // The check shared by the kinds: an explicit host is pinged with no state
    // change; a valid session is pinged on the current line and a dead line
    // starts a host search; without a session, login() decides.
    QCoro::Task<bool> sharedEnsureConnected(std::optional<QString> host);
    // Runs one login attempt; when it meets a dead line and the server has
    // several, searches for a line that answers and tries once more there.
    QCoro::Task<bool> loginWithHostSearch(std::function<QCoro::Task<bool>()> attempt);

    // Reports the line in use through the registry's line-change callback.
    void reportLine(bool onMainLine) const;

    // For a stand-in that plays several kinds in turn (a test's fake client); a
    // real client keeps the record it was made with.
    void setKind(const ServerKind& kind) { m_kind = &kind; }

private:
    QCoro::Task<bool> sharedRelogin();

    ServerConfig& m_server;
    HttpClient* m_httpClient;
    const ServerKind* m_kind;
    bool m_reloginRunning = false;
};

// Listing one level of the server's folder tree (Audio Station, Emby, Plex).
class FolderBrowser
{
public:
    virtual ~FolderBrowser() = default;
    virtual QCoro::Task<PagedList<FolderEntry>> listFolders(int page, QString parentId, int pageSize) = 0;
};

// Deleting songs from the server (Emby, Jellyfin, Plex).
class ItemDeleter
{
public:
    virtual ~ItemDeleter() = default;
    virtual QCoro::Task<bool> deleteItems(QStringList ids) = 0;
};

// Metadata matching of items (Plex).
class MetadataMatcher
{
public:
    virtual ~MetadataMatcher() = default;
    virtual QCoro::Task<bool> matchMetadata(QString guid, QString itemId, QString name) = 0;
    virtual QCoro::Task<QList<PlexMatch>> listMatches(QString agent, QString itemId) = 0;
    virtual QCoro::Task<QList<PlexAgent>> listAgents() = 0;
};

// The server's client: the one it already holds, or a new one of its kind,
// kept in the record.
std::shared_ptr<MusicServerClient> createServerClient(ServerConfig& server, const ClientContext& context);
// The same with the public Plex account service.
std::shared_ptr<MusicServerClient> createServerClient(ServerConfig& server, HttpClient* httpClient);

// Merges discovered or typed host lines into a server: discovered lines
// (canModify false) replace all earlier discovered ones; a line whose url is
// already present is not added again.
void mergeHosts(ServerConfig& server, const QList<HostInfo>& newHosts);
bool sessionValid(const std::optional<QDateTime>& expiry, const QDateTime& now);

// Kilobits per second a transcode asks for.
int transcodeBitRate(AudioQuality quality);
