#pragma once

#include "servers/MusicServerClient.h"

#include <QJsonObject>
#include <QJsonValue>

class Album;
class Artist;
class Playlist;
class Song;

// The client of Navidrome servers. It speaks two interfaces: the native one
// ("auth/login", "api/...", a bearer token in "x-nd-authorization", list
// totals in "X-Total-Count") and the Subsonic one under "rest/" in JSON,
// authenticated with the salt and token the native login hands out.
class NavidromeClient : public MusicServerClient
{
    Q_OBJECT
public:
    static constexpr int sessionSeconds = 1800;

    NavidromeClient(ServerConfig& server, HttpClient* httpClient);
    bool listsSongsNewestFirst() const override { return true; }
    bool honoursPageSize() const override { return true; }

    QCoro::Task<bool> ensureConnected(std::optional<QString> host = std::nullopt) override;
    QCoro::Task<bool> login() override;
    QCoro::Task<bool> authenticate() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;

    QCoro::Task<PagedList<Song>> listSongs(SongListQuery query) override;
    QCoro::Task<PagedList<Album>> listAlbums(AlbumListQuery query) override;
    QCoro::Task<PagedList<Artist>> listArtists(ArtistListQuery query) override;
    QCoro::Task<PagedList<Song>> listAlbumSongs(QString albumId, int pageSize, int page = 1) override;
    QCoro::Task<PagedList<Playlist>> listPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    QCoro::Task<PagedList<Song>> listPlaylistSongs(
        QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    QCoro::Task<std::optional<Artist>> getArtistDetail(QString artistId) override;
    QCoro::Task<QList<Genre>> listGenres() override;
    QCoro::Task<ServerSearchResult> searchAll(QString keyword, SearchOptions options = {}) override;
    QCoro::Task<bool> addFavorite(ItemTarget target) override;
    QCoro::Task<bool> removeFavorite(ItemTarget target) override;
    QCoro::Task<bool> rateItem(int rating, ItemTarget target) override;
    QCoro::Task<void> scrobble(QString songId, bool submission, qint64 timeMs) override;
    QCoro::Task<QList<Song>> listSimilarSongs(QString songId, int count) override;
    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery query) override;
    QString streamUrl(QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality) override;
    QStringList coverUrls(
        QString id, QString album, QString artist, QString secondId, CoverType type = CoverType::song) override;

protected:
    QString pingPath() const override;
    bool hasSession() const override;

private:
    ServerCredential& requireCredential() const;
    // A native request with the JSON body, when one is given.
    HttpRequest nativeRequest(
        QByteArray method, const QString& path, HttpQuery query = {}, std::optional<QJsonValue> body = std::nullopt);
    // GET rest/<method> in JSON; the "subsonic-response" map of a good reply.
    // A reply whose status is "failed" is an error of its code.
    QCoro::Task<QJsonObject> subsonicCall(QString method, HttpQuery keys = {}, bool authFirst = false);
    HttpRequest subsonicRequest(const QString& method, HttpQuery keys, bool authFirst);
    void storeLogin(const QJsonObject& reply);
    QCoro::Task<bool> loginOnce();

    QCoro::Task<PagedList<Song>> genreSongs(QString genreId, int page, int pageSize);
    QCoro::Task<bool> star(QString method, ItemTarget target);
    QString serverIdText() const;
};
