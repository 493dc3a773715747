/*
 * Stands in for a real music server in repository tests, with answers scripted by each test. A
 * call is counted, in many cases recorded with its arguments, and then passed to the std::function
 * set for that operation. If none is set, required() throws the same error as a server that is
 * down. Identity comes from the server record and the section, which are copied into the songs a
 * test builds, so both should be settled before data is made or stored.
 */
#pragma once

#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// Holds the server record, so that it exists before the client base that
// refers to it.
struct FakeLibraryServerHolder
{
    std::unique_ptr<ServerConfig> ownServer;
};

// A server client whose answers the test sets. Each operation records its
// arguments and answers through its handler; an operation without a handler
// fails like an unreachable server. Handlers are plain functions (not
// coroutines) that return the answer or throw: the overrides are coroutines, so
// a throw reaches the caller when it awaits, as with a real client.
class FakeLibraryClient : private FakeLibraryServerHolder, public MusicServerClient, public FolderBrowser
{
public:
    // The record lives as long as the client; the client refers to it.
    explicit FakeLibraryClient(
        MusicServerType kind = MusicServerType::subsonic, QString serverId = u"srv"_s, bool directMode = true)
        : FakeLibraryServerHolder { makeServer(kind, serverId, directMode) }
        , MusicServerClient(*ownServer, nullptr, serverKind(kind))
        , m_playedKind(kind)
    {
    }

    // The kind the fake plays, read as a field; a test switches it with setKind.
    const MusicServerType& kind = m_playedKind;
    // Updates the field and the client base together. With only one changed, items built from kind
    // would name a different server kind than the base reports. The public kind is a reference to
    // m_playedKind and so follows by itself.
    void setKind(MusicServerType kind)
    {
        m_playedKind = kind;
        MusicServerClient::setKind(serverKind(kind));
    }
    // Read each time an item is built and by sectionId(), so a change affects later items but not
    // those already made.
    QString section = u"default"_s;

    QString sectionId() const override { return section; }
    // What the fake server promises a walk; a test turns either off.
    bool newestFirst = true;
    bool fullPages = true;
    bool listsSongsNewestFirst() const override { return newestFirst; }
    bool honoursPageSize() const override { return fullPages; }

    // The failure a handler throws for a server that cannot be reached.
    static HttpError serverDown(const QString& message = u"connection refused"_s)
    {
        // The message is what tests look for in the log, so giving each failure its own text shows
        // which operation failed.
        return HttpError(HttpErrorKind::connectionError, HttpRequest(), message);
    }

    // A Song of this client's library.
    Song song(const QString& id, const QString& title = {}, const std::optional<QString>& path = std::nullopt) const
    {
        // Kind, server id and section tie the song to this client. Album "al1" and the artist are
        // fixed; a test that needs others overwrites them afterwards. An empty title becomes "Song
        // " plus the id.
        Song s(enumName(kind), server().id, section);
        s.id = id;
        s.title = title.isEmpty() ? u"Song "_s + id : title;
        s.album = u"Album"_s;
        s.albumId = u"al1"_s;
        s.artists = { u"Artist"_s };
        s.artistIds = { u"ar1"_s };
        s.type = u"music"_s;
        s.path = path;
        songSortKeys(s);
        return s;
    }

    // Handlers are empty until a test sets them and are read at each call, so one can be replaced
    // between two fetches.
    std::function<PagedList<Song>(const SongListQuery&)> onListSongs;
    std::function<PagedList<Album>(const AlbumListQuery&)> onListAlbums;
    std::function<PagedList<Artist>(const ArtistListQuery&)> onListArtists;
    // Page size comes before page here, but after it in onListPlaylistSongs. Both are plain ints,
    // so a handler with the two swapped still compiles.
    std::function<PagedList<Song>(const QString& albumId, int pageSize, int page)> onListAlbumSongs;
    std::function<PagedList<Playlist>(int pageSize)> onListPlaylists;
    std::function<std::optional<Playlist>(const QString&)> onGetPlaylist;
    std::function<PagedList<Song>(const QString& playlistId, int page, int pageSize)> onListPlaylistSongs;
    std::function<std::optional<QString>(const QString& name)> onCreatePlaylist;
    std::function<bool(const QString& playlistId, const PlaylistUpdate&)> onUpdatePlaylist;
    std::function<bool(const QString& playlistId)> onDeletePlaylist;
    std::function<std::optional<Song>(const QString&)> onGetSong;
    // Returning nullopt says that the server answered and has no such album; throwing says that it
    // could not answer. The repository deletes the stored row in the first case and keeps it in
    // the second.
    std::function<std::optional<Album>(const QString&)> onGetAlbum;
    std::function<std::optional<Artist>(const QString&)> onGetArtistDetail;
    std::function<ServerSearchResult(const QString& keyword, const SearchOptions&)> onSearchAll;
    std::function<bool(const ItemTarget&)> onAddFavorite;
    std::function<bool(const ItemTarget&)> onRemoveFavorite;
    std::function<bool(int rating, const ItemTarget&)> onRateItem;
    std::function<PagedList<FolderEntry>(int page, const QString& parentId, int pageSize)> onListFolders;

    // Entries are added before the handler runs, so requests that fail are listed too, in the
    // order they were made.
    QList<SongListQuery> songQueries;
    QList<AlbumListQuery> albumQueries;
    QList<ArtistListQuery> artistQueries;
    QStringList songRequests; // getSong ids
    QStringList playlistSongRequests; // "id page size"
    QStringList folderRequests; // "page parent size"
    QList<ItemTarget> favoriteAdds;
    QList<ItemTarget> favoriteRemovals;
    int calls = 0; // every server operation

    // Connecting and logging in succeed at once and leave calls alone, so a test can still expect
    // 0 calls after them.
    QCoro::Task<bool> ensureConnected(std::optional<QString> = std::nullopt) override { co_return true; }
    QCoro::Task<bool> login() override { co_return true; }
    QCoro::Task<bool> authenticate() override { co_return true; }
    QCoro::Task<MusicServerInfo> getServerInfo() override { co_return MusicServerInfo {}; }

    // Counting and recording come before required(), which may throw. A call without a handler
    // therefore still leaves its trace.
    QCoro::Task<PagedList<Song>> listSongs(SongListQuery query) override
    {
        ++calls;
        songQueries.append(query);
        PagedList<Song> answer = required(onListSongs)(query);
        co_return answer;
    }
    QCoro::Task<PagedList<Album>> listAlbums(AlbumListQuery query) override
    {
        ++calls;
        albumQueries.append(query);
        PagedList<Album> answer = required(onListAlbums)(query);
        co_return answer;
    }
    QCoro::Task<PagedList<Artist>> listArtists(ArtistListQuery query) override
    {
        ++calls;
        artistQueries.append(query);
        PagedList<Artist> answer = required(onListArtists)(query);
        co_return answer;
    }
    QCoro::Task<PagedList<Song>> listAlbumSongs(QString albumId, int pageSize, int page) override
    {
        ++calls;
        PagedList<Song> answer = required(onListAlbumSongs)(albumId, pageSize, page);
        co_return answer;
    }
    QCoro::Task<PagedList<Playlist>> listPlaylists(int pageSize) override
    {
        ++calls;
        PagedList<Playlist> answer = required(onListPlaylists)(pageSize);
        co_return answer;
    }
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override
    {
        ++calls;
        std::optional<Playlist> answer = required(onGetPlaylist)(playlistId);
        co_return answer;
    }
    // The sort options are neither recorded nor handed to the handler, so a test cannot observe
    // them here.
    QCoro::Task<PagedList<Song>> listPlaylistSongs(
        QString playlistId, int page, int pageSize, std::optional<QList<SortOption>>) override
    {
        ++calls;
        // Page 2 of playlist "p1" with 100 songs a page is recorded as "p1 2 100".
        playlistSongRequests.append(u"%1 %2 %3"_s.arg(playlistId).arg(page).arg(pageSize));
        PagedList<Song> answer = required(onListPlaylistSongs)(playlistId, page, pageSize);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override
    {
        ++calls;
        std::optional<QString> answer = required(onCreatePlaylist)(name);
        co_return answer;
    }
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override
    {
        ++calls;
        const bool answer = required(onUpdatePlaylist)(playlistId, update);
        co_return answer;
    }
    QCoro::Task<bool> deletePlaylist(QString playlistId) override
    {
        ++calls;
        const bool answer = required(onDeletePlaylist)(playlistId);
        co_return answer;
    }
    QCoro::Task<std::optional<Song>> getSong(QString songId) override
    {
        ++calls;
        songRequests.append(songId);
        std::optional<Song> answer = required(onGetSong)(songId);
        co_return answer;
    }
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override
    {
        ++calls;
        std::optional<Album> answer = required(onGetAlbum)(albumId);
        co_return answer;
    }
    QCoro::Task<std::optional<Artist>> getArtistDetail(QString artistId) override
    {
        ++calls;
        std::optional<Artist> answer = required(onGetArtistDetail)(artistId);
        co_return answer;
    }
    // Takes no handler: it counts as a call but answers with an empty list instead of failing.
    QCoro::Task<QList<Genre>> listGenres() override
    {
        ++calls;
        co_return QList<Genre> {};
    }
    QCoro::Task<ServerSearchResult> searchAll(QString keyword, SearchOptions options) override
    {
        ++calls;
        ServerSearchResult answer = required(onSearchAll)(keyword, options);
        co_return answer;
    }
    QCoro::Task<bool> addFavorite(ItemTarget target) override
    {
        ++calls;
        favoriteAdds.append(target);
        const bool answer = required(onAddFavorite)(target);
        co_return answer;
    }
    QCoro::Task<bool> removeFavorite(ItemTarget target) override
    {
        ++calls;
        favoriteRemovals.append(target);
        const bool answer = required(onRemoveFavorite)(target);
        co_return answer;
    }
    QCoro::Task<bool> rateItem(int rating, ItemTarget target) override
    {
        ++calls;
        const bool answer = required(onRateItem)(rating, target);
        co_return answer;
    }
    // Answers with no candidates and is not counted in calls.
    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery) override { co_return QList<LyricsInfo> {}; }
    // Depends on the song id alone; format and quality are ignored, so the same song gives the
    // same URL for any of them.
    QString streamUrl(QString songId, AudioFormat, std::optional<QString>, AudioQuality) override
    {
        return u"http://127.0.0.1:9/stream/"_s + songId;
    }
    QStringList coverUrls(QString, QString, QString, QString, CoverType) override { return {}; }

    QCoro::Task<PagedList<FolderEntry>> listFolders(int page, QString parentId, int pageSize) override
    {
        ++calls;
        // Page 1 of folder "root" with 50 entries a page gives "1 root 50". An empty parent id
        // leaves two spaces in a row.
        folderRequests.append(u"%1 %2 %3"_s.arg(page).arg(parentId).arg(pageSize));
        PagedList<FolderEntry> answer = required(onListFolders)(page, parentId, pageSize);
        co_return answer;
    }

private:
    // Static because it runs while the first base is being initialised, when no other part of the
    // client exists yet.
    static std::unique_ptr<ServerConfig> makeServer(MusicServerType kind, const QString& serverId, bool directMode)
    {
        auto record = std::make_unique<ServerConfig>(
            kind, QList<HostInfo> {}, QList<ServerCredential> {}, serverId, u"alice"_s);
        // Set before the client base receives the record. The repository tests use it to choose
        // between asking the server and reading the database.
        record->directMode = directMode;
        return record;
    }

    // Returns a reference, so a handler that keeps state is called itself and not as a copy. A
    // forgotten handler looks like an outage: where the repository falls back to the database, the
    // test sees stored rows, and the text below appears in the log.
    template<class F> const F& required(const F& handler) const
    {
        if (!handler)
            throw serverDown(u"no answer set for this call"_s);
        return handler;
    }

    // Declared after the reference kind that is bound to it. That is allowed because binding needs
    // only the member's storage, but kind must not be read before this member is initialised.
    MusicServerType m_playedKind;
};
