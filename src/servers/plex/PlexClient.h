#pragma once

#include "model/EntityReaders.h"
#include "model/XmlElement.h"
#include "servers/MusicServerClient.h"
#include "servers/plex/PlexRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A Plex server, reached through the user's Plex account: the account service
// signs the user in and lists the media servers ("resources") the account can
// reach; the chosen resource's connections become the host lines, and every
// other request goes to that media server.
//
// The media server gets its own resource's access token, never the account
// token, when the resource has one: a server shared by someone else must not
// receive a token that opens the whole account.
class PlexClient : public MusicServerClient, public FolderBrowser, public ItemDeleter, public MetadataMatcher
{
    Q_OBJECT
public:
    // `accountUrl` is the account service's base address, ending with "/".
    PlexClient(ServerConfig& server, HttpClient* httpClient, QString accountUrl);

    // The account service's base address, ending with "/".
    QString accountServiceUrl;
    bool listsSongsNewestFirst() const override { return true; }
    bool honoursPageSize() const override { return true; }
    // The selected music section, "" when none is selected.
    QString sectionId() const override;
    // The account of the last sign-in; memory only.
    const std::optional<PlexUser>& plexUser() const { return m_plexUser; }
    // The token the media server is sent: the selected resource's own access
    // token; the account token for an owned resource without one, or when no
    // resource is known; none for someone else's resource without one.
    std::optional<QString> mediaServerToken() const;

    QCoro::Task<bool> ensureConnected(std::optional<QString> host = std::nullopt) override;
    QCoro::Task<bool> login() override;
    QCoro::Task<bool> authenticate() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;
    // The music sections; asks the server only when none are stored or when asked
    // to refresh, and selects the first one when the selection is gone.
    QCoro::Task<QList<MSSection>> listLibraryViews(bool refresh = false);

    QCoro::Task<PagedList<Song>> listSongs(SongListQuery query) override;
    QCoro::Task<PagedList<Album>> listAlbums(AlbumListQuery query) override;
    QCoro::Task<PagedList<Artist>> listArtists(ArtistListQuery query) override;
    QCoro::Task<PagedList<FolderEntry>> listFolders(int page, QString parentId, int pageSize) override;
    QCoro::Task<PagedList<Song>> listAlbumSongs(QString albumId, int pageSize, int page = 1) override;
    QCoro::Task<PagedList<Playlist>> listPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    QCoro::Task<PagedList<Song>> listPlaylistSongs(
        QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // Removals that fail do not stop the others; the call then fails with an
    // error whose MSErrorInfo data lists the entries that were not removed.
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
    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery query) override;
    // Like a playlist removal: every id is tried, and the ids that failed are
    // reported in the error's MSErrorInfo data.
    QCoro::Task<bool> deleteItems(QStringList ids) override;

    QCoro::Task<QList<PlexAgent>> listAgents() override;
    QCoro::Task<QList<PlexMatch>> listMatches(QString agent, QString itemId) override;
    QCoro::Task<bool> matchMetadata(QString guid, QString itemId, QString name) override;

    QString streamUrl(QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality) override;
    QStringList coverUrls(
        QString id, QString album, QString artist, QString secondId, CoverType type = CoverType::song) override;

protected:
    HttpHeaders identityHeaders(const ServerCredential& credential) const override;

private:
    struct XmlAnswer
    {
        HttpResponse response;
        XmlElement root;
    };

    HttpRequest accountRequest(
        QByteArray method, const QString& path, const ServerCredential& credential, HttpQuery query = {}) const;
    // Signs in and keeps the account and its token.
    QCoro::Task<void> signIn(HttpClient& http, RequestExtras extras);
    QCoro::Task<QList<PlexResource>> fetchResources(
        HttpClient& http, RequestExtras extras, HttpRequest* sent = nullptr);
    // After a new sign-in: the media servers' access tokens may have changed too.
    QCoro::Task<void> refreshAccessTokens(HttpClient& http);

    // A request to the media server on the current line.
    QCoro::Task<XmlAnswer> fetch(HttpRequest request);
    QCoro::Task<XmlAnswer> get(const QString& path, HttpQuery query = {});
    XmlAnswer readAnswer(HttpResponse response) const;
    int totalOf(const XmlAnswer& answer) const;
    [[noreturn]] void failUnreadable(const HttpResponse& response, const QString& detail) const;
    template<typename Fn> auto readOrFail(const HttpResponse& response, Fn&& read) const -> decltype(read());

    std::optional<QString> selectedSection() const { return server().selectedSectionKey; }
    QString ownerName() const;
    Song readSong(const XmlElement& item) const;
    Album readAlbum(const XmlElement& item) const;
    Artist readArtist(const XmlElement& item) const;
    Playlist readPlaylist(const XmlElement& item) const;
    QList<Song> readSongs(const XmlElement& root) const;
    PagedList<Song> songPage(const XmlAnswer& answer, int page, int pageSize) const;

    // "server://<machine>/com.plexapp.plugins.library/library/metadata/<ids>".
    QCoro::Task<QString> itemAddress(QStringList songIds);
    // Sends one request per entry, all of them even when some fail.
    QCoro::Task<void> sendEach(QStringList entries, QByteArray method, QString pathPrefix, QString what);
    QCoro::Task<std::optional<LyricsInfo>> lyricCandidate(QString streamId, QString title, QString artist);

    std::optional<PlexUser> m_plexUser;
    std::optional<QList<PlexAgent>> m_agents;
};

template<typename Fn> auto PlexClient::readOrFail(const HttpResponse& response, Fn&& read) const -> decltype(read())
{
    try {
        return read();
    } catch (const EntityReadError& error) {
        failUnreadable(response, error.message());
    } catch (const std::invalid_argument& error) {
        failUnreadable(response, QString::fromUtf8(error.what()));
    }
}
