#pragma once

#include "servers/MusicServerClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// What Emby and Jellyfin ask differently in the requests they share.
struct MediaBrowserDialect
{
    QString productName; // MusicServerInfo type
    QString scanFailureText; // console text when the scan status cannot be read
    QStringList sectionTypes; // collection types taken as music sections
    QString songFields;
    QString albumSongFields;
    QString albumFields;
    QString artistFields;
    QString similarArtistFields;
    QString playlistFields;
    QString playlistSongFields;
    std::optional<QString> genreFields;
    QString albumImageTypes;
};

// The request conventions and operations Emby and Jellyfin share: both speak
// one REST dialect and differ only in the points of their MediaBrowserDialect
// and in the operations EmbyClient and JellyfinClient implement themselves.
class MediaBrowserClient : public MusicServerClient, public ItemDeleter
{
    Q_OBJECT
public:
    static constexpr int sessionSeconds = 1800;
    static constexpr int searchPageSize = 500;

    MediaBrowserClient(
        ServerConfig& server, HttpClient* httpClient, const ServerKind& kind, const MediaBrowserDialect& dialect);

    bool listsSongsNewestFirst() const override { return true; }
    bool honoursPageSize() const override { return true; }
    // The selected library view, "" when none is selected.
    QString sectionId() const override;

    QCoro::Task<bool> ensureConnected(std::optional<QString> host = std::nullopt) override;
    QCoro::Task<bool> login() override;
    QCoro::Task<bool> authenticate() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;
    // The music views of the user; asks the server only when none are stored or
    // when asked to refresh. Selects the first one when the stored selection is gone.
    QCoro::Task<QList<MSSection>> listLibraryViews(bool refresh = false);

    QCoro::Task<PagedList<Song>> listSongs(SongListQuery query) override;
    QCoro::Task<PagedList<Album>> listAlbums(AlbumListQuery query) override;
    QCoro::Task<PagedList<Artist>> listArtists(ArtistListQuery query) override;
    QCoro::Task<PagedList<Song>> listAlbumSongs(QString albumId, int pageSize, int page = 1) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    QCoro::Task<PagedList<Song>> listPlaylistSongs(
        QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts) override;
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    QCoro::Task<std::optional<Artist>> getArtistDetail(QString artistId) override;
    QCoro::Task<QList<Genre>> listGenres() override;
    QCoro::Task<ServerSearchResult> searchAll(QString keyword, SearchOptions options = {}) override;
    QCoro::Task<bool> addFavorite(ItemTarget target) override;
    QCoro::Task<bool> removeFavorite(ItemTarget target) override;
    QCoro::Task<void> scrobble(QString songId, bool submission, qint64 timeMs) override;
    QCoro::Task<QList<Song>> listSimilarSongs(QString songId, int count) override;
    QCoro::Task<bool> deleteItems(QStringList ids) override;
    QString streamUrl(QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality) override;

protected:
    QString pingPath() const override { return QStringLiteral("System/Ping"); }
    bool hasSession() const override;

    // The request that lists the user's library views.
    virtual HttpRequest libraryViewsRequest() = 0;
    // The play moment as the kind's "datePlayed" text.
    virtual QString datePlayedText(qint64 timeMs) const = 0;
    // Whether the server takes the user as the "userId" query value of the
    // item, favourite and played routes instead of in a "Users/<user id>/" path.
    virtual bool namesUserInQuery() const { return false; }
    // Runs after each successful login, before the login reports success.
    virtual QCoro::Task<void> afterLogin() { co_return; }

    const MediaBrowserDialect& dialect() const { return m_dialect; }
    // Where the two servers answer the shared requests differently.
    bool isEmby() const { return musicServerType() == MusicServerType::emby; }
    QString userId() const;
    // "Users/<user id>/" followed by the already encoded rest.
    QString userPath(const QString& rest) const;
    enum class UserRoute { items, favoriteItems, playedItems };
    // A request on the user's view of the items (all of them, or the one item
    // given), in the route form the server takes (namesUserInQuery).
    HttpRequest userRequest(
        QByteArray method, UserRoute route, std::optional<QString> itemId = std::nullopt, HttpQuery query = {});
    std::optional<QString> selectedSection() const;
    QString serverIdText() const;
    QString ownerName() const;

    QCoro::Task<HttpResponse> send(HttpRequest request);
    // The answer as a JSON object: empty for an empty body; a body that is not a
    // JSON object fails the call as unreadable.
    QJsonObject objectOf(const HttpResponse& response) const;
    QJsonArray itemsOf(const HttpResponse& response) const { return objectOf(response).value(u"Items").toArray(); }
    std::optional<int> totalOf(const QJsonObject& answer) const;
    // Runs an entity reader; a reader failure fails the call as unreadable.
    template<typename Fn> auto readOrFail(const HttpResponse& response, Fn&& read) const -> decltype(read())
    {
        try {
            return read();
        } catch (const HttpError&) {
            throw;
        } catch (const std::exception& error) {
            failUnreadable(response, QString::fromUtf8(error.what()));
        }
    }
    QList<Song> readSongs(const HttpResponse& response, const QJsonArray& items) const;
    Song readSong(const QJsonObject& item) const;
    Album readAlbum(const QJsonObject& item) const;
    Artist readArtist(const QJsonObject& item) const;
    Playlist readPlaylist(const QJsonObject& item) const;
    PagedList<Playlist> readPlaylists(const HttpResponse& response, int pageSize) const;
    [[noreturn]] void failUnreadable(const HttpResponse& response, const QString& detail) const;

private:
    QCoro::Task<bool> sendLogin();
    void storeLogin(const QJsonObject& answer);
    HttpRequest loginRequest();
    // Never fails: a scan status that cannot be read is only printed.
    QCoro::Task<ScanStatus> readScanStatus();
    QCoro::Task<QList<Song>> searchSongs(QString keyword);
    QCoro::Task<QList<Album>> searchAlbums(QString keyword);
    template<typename T, typename Query>
    QCoro::Task<QList<T>> searchEveryPage(
        QString keyword, QCoro::Task<PagedList<T>> (MediaBrowserClient::*list)(Query));
    QCoro::Task<bool> setFavorite(QByteArray method, ItemTarget target);

    const MediaBrowserDialect& m_dialect;
};
