#pragma once

#include "servers/MusicServerClient.h"
#include "servers/subsonic/SubsonicResponse.h"

#include <memory>

class Album;
class Artist;
class Playlist;
class Song;

// The client of servers that speak the Subsonic REST interface and answer in
// XML. Authentication travels in the query of every request: a salted MD5 token
// by default, the hex-encoded password for servers that do not take tokens.
class SubsonicClient : public MusicServerClient
{
    Q_OBJECT
public:
    SubsonicClient(ServerConfig& server, HttpClient* httpClient);

    // False once the server has turned token authentication down for the active
    // credential; lasts as long as that credential object.
    bool usesTokenAuth() const;

    QCoro::Task<bool> ensureConnected(std::optional<QString> host = std::nullopt) override;
    QCoro::Task<bool> login() override;
    // There is no login step: a 401 is never retried for this kind.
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

    // The largest random list one request asks for, and the top-song count per page.
    static constexpr int randomSongsLimit = 500;
    static constexpr int topSongsPerPage = 5000;
    static constexpr int playlistBatchSize = 20;

protected:
    HttpQuery credentialQuery() const override;
    QStringList credentialQueryKeys() const override;
    QString pingPath() const override;

private:
    enum class AuthPlace { afterKeys, beforeKeys };
    // GET rest/<method> and the checked reply.
    QCoro::Task<SubsonicResponse> call(QString method, HttpQuery keys = {}, AuthPlace place = AuthPlace::afterKeys);
    QCoro::Task<SubsonicResponse> send(HttpRequest request);
    HttpRequest restRequest(const QString& method, HttpQuery keys, AuthPlace place);
    ServerCredential& requireCredential() const;
    void useLegacyAuth();
    HttpRequest pingRequest(const QString& base);
    // The ping on the line in use; a line that cannot be reached sends it on to
    // a line that answers, once, where it is asked again.
    QCoro::Task<bool> pingCurrentLine(bool mayChangeLine);

    QCoro::Task<PagedList<Song>> genreSongs(QString genre, int page, int pageSize);
    QCoro::Task<PagedList<Song>> randomSongs(int pageSize);
    QCoro::Task<PagedList<Song>> starredSongs();
    QCoro::Task<PagedList<Song>> artistSongs(QString artistId, int page);
    QCoro::Task<QList<Album>> artistAlbums(QString artistId);
    QCoro::Task<bool> star(QString method, ItemTarget target);
    QCoro::Task<void> sendPlaylistBatches(QString pairKey, QStringList entries, HttpQuery keys);

    QString serverIdText() const;
    // The search text that lists every song: two double quotes, or the empty
    // text for servers that answer nothing to the quotes.
    QString m_wholeListQuery = QStringLiteral("\"\"");
    QList<Song> songsOf(const std::optional<XmlElement>& element, QStringView childName) const;

    // The credential object the server turned token authentication down for.
    std::weak_ptr<ServerCredential> m_legacyCredential;
};

// Whether the client authenticates with tokens; true for every kind but a
// Subsonic client that fell back to the password form.
bool usesTokenAuth(const MusicServerClient& client);
