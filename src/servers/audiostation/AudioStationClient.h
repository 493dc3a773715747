#pragma once

#include "servers/MusicServerClient.h"
#include "servers/audiostation/QuickConnectServerInfo.h"

#include <QJsonObject>
#include <QStringList>

// The client of a Synology NAS running Audio Station. Every call goes to a CGI
// path under "webapi/" that the NAS names for each API ("SYNO.API.Info"
// discovers them once per client); the session lives in the cookie that the
// login through "SYNO.API.Auth" hands out. A QuickConnect id is turned into host
// lines through the QuickConnect directory.
class AudioStationClient : public MusicServerClient, public FolderBrowser
{
    Q_OBJECT
public:
    static constexpr int sessionSeconds = 600;
    // A directory answer naming another site is followed at most this often.
    static constexpr int maxQuickConnectHops = 3;
    static constexpr QStringView defaultQuickConnectDirectory = u"https://global.quickconnect.to";

    AudioStationClient(ServerConfig& server, HttpClient* httpClient);

    // Where QuickConnect ids are looked up first. Every site the directory
    // names is asked with this address's scheme.
    QString quickConnectDirectory = defaultQuickConnectDirectory.toString();
    bool listsSongsNewestFirst() const override { return true; }
    bool honoursPageSize() const override { return true; }

    // The API descriptions of the server, loaded by the first call that needs a
    // CGI path and kept for the life of the client.
    const std::optional<QJsonObject>& apiInfo() const { return m_apiInfo; }
    // The CGI path (relative to "webapi/") of an API, or none when the server
    // does not offer it.
    QCoro::Task<std::optional<QString>> apiPath(QString api);

    QCoro::Task<bool> ensureConnected(std::optional<QString> host = std::nullopt) override;
    QCoro::Task<bool> login() override;
    QCoro::Task<bool> authenticate() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;

    // Looks the QuickConnect id up and merges the lines found into the server;
    // true when a line answers (and the client is then connected).
    QCoro::Task<bool> resolveQuickConnect();
    // Never fails: a failure is written to the console and gives none.
    QCoro::Task<std::optional<QuickConnectServerInfo>> queryQuickConnect(QString id, QString site);
    QCoro::Task<std::optional<QuickConnectServerInfo>> requestQuickConnectTunnel(QString id, QString controlHost);

    QCoro::Task<PagedList<Song>> listSongs(SongListQuery query) override;
    QCoro::Task<PagedList<Album>> listAlbums(AlbumListQuery query) override;
    QCoro::Task<PagedList<Artist>> listArtists(ArtistListQuery query) override;
    QCoro::Task<PagedList<Song>> listAlbumSongs(QString albumId, int pageSize, int page = 1) override;
    QCoro::Task<PagedList<Playlist>> listPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    QCoro::Task<PagedList<Song>> listPlaylistSongs(
        QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // A removal (removeIndexes: first position and count) first reads that span
    // from the server and writes nothing, answering false, when it is not the
    // span the caller saw: not `count` entries, not update.expectedSpan when
    // given, or not holding the kept songs in their order.
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    // Audio Station knows albums and artists by name: the ids are names.
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    QCoro::Task<std::optional<Artist>> getArtistDetail(QString artistId) override;
    QCoro::Task<QList<Genre>> listGenres() override;
    QCoro::Task<ServerSearchResult> searchAll(QString keyword, SearchOptions options = {}) override;
    QCoro::Task<PagedList<FolderEntry>> listFolders(int page, QString parentId, int pageSize) override;
    // Favourites are ratings of 5 on this kind; only songs are rated.
    QCoro::Task<bool> addFavorite(ItemTarget target) override;
    QCoro::Task<bool> removeFavorite(ItemTarget target) override;
    // False without a request when no song is given.
    QCoro::Task<bool> rateItem(int rating, ItemTarget target) override;
    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery query) override;
    QString streamUrl(QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality) override;
    QStringList coverUrls(
        QString id, QString album, QString artist, QString secondId, CoverType type = CoverType::song) override;

protected:
    QString pingPath() const override;

private:
    ServerCredential& requireCredential() const;
    // A request to "webapi/" + path with the identity headers and the extras; GET
    // sends the parameters as the query, POST as a form body.
    HttpRequest apiRequest(const QString& path, const QByteArray& method, const HttpQuery& params);
    // The "data" object of the answer, or none when the server has no path for
    // the API (no request is then made).
    QCoro::Task<std::optional<QJsonObject>> call(QString api, QByteArray method, HttpQuery params);
    // The stored path of an API, without asking the server.
    std::optional<QString> knownApiPath(const QString& api) const;

    // The login request shared by login and authenticate; false without a path.
    QCoro::Task<bool> sendLogin(HttpClient* client, bool throughChain);
    QCoro::Task<bool> loginOnce();
    void storeLogin(const HttpResponse& response);

    HttpRequest directoryRequest(const QString& site, const QByteArray& body);
    QString directorySite() const;

    QCoro::Task<std::optional<QJsonObject>> songList(SongListQuery query);
    HttpQuery playlistInfoParams(const QString& playlistId, int limit, int offset) const;
    QCoro::Task<std::optional<QStringList>> playlistSpan(QString playlistId, int offset, int count);
    QCoro::Task<PagedList<Artist>> artistPage(ArtistListQuery query);
    QString sessionId() const;

    std::optional<QJsonObject> m_apiInfo;
};
