#include "browse/SongListServices.h"

#include "browse/CurrentServerCalls.h"
#include "browse/PlaylistActions.h"
#include "library/CurrentLibrary.h"
#include "library/repository/LibraryRepository.h"
#include "servers/CurrentServer.h"
#include "shell/UserPrompts.h"

namespace {

class NoFiles final : public SongListFiles
{
public:
    QCoro::Task<void> enforceCacheLimit() override { co_return; }
    bool onDisk(const ListedSong&) const override { return false; }
};

class NoEdits final : public SongListEdits
{
public:
    QCoro::Task<std::optional<LibraryAlbum>> fetchAlbum(QString, bool) override { co_return std::nullopt; }
    QCoro::Task<bool> changeAlbum(QString, std::optional<int>, std::optional<bool>) override { co_return false; }
    QCoro::Task<void> unstarSongs(QStringList) override { co_return; }
    QCoro::Task<void> removeFromPlaylist(QString, QString, QStringList, QString) override { co_return; }
    QCoro::Task<void> deletePlaylist(QString) override { co_return; }
};

class NoFrame final : public SongListFrame
{
public:
    void showSelectionBar(QObject*) override { }
    void closePage() override { }
};

} // namespace

SongListFiles& SongListFiles::none()
{
    static NoFiles nothing;
    return nothing;
}

SongListEdits& SongListEdits::none()
{
    static NoEdits nothing;
    return nothing;
}

SongListFrame& SongListFrame::none()
{
    static NoFrame nothing;
    return nothing;
}

LibrarySongListEdits::LibrarySongListEdits(
    CurrentLibrary& library, CurrentServer& server, UserPrompts& prompts, QPointer<PlaylistActions> playlists)
    : m_library(library)
    , m_server(server)
    , m_prompts(prompts)
    , m_playlists(std::move(playlists))
{
}

LibrarySongListEdits::~LibrarySongListEdits() = default;

QCoro::Task<std::optional<LibraryAlbum>> LibrarySongListEdits::fetchAlbum(QString albumId, bool force)
{
    // The repository and client are looked up at the call, so an edit goes to the server that is
    // current when it starts. The task is passed on directly, without a coroutine frame here.
    return fetchAlbumDetailOn(m_library.repository(), m_server.client(), std::move(albumId), force);
}

QCoro::Task<bool> LibrarySongListEdits::changeAlbum(
    QString albumId, std::optional<int> rating, std::optional<bool> star)
{
    return changeAlbumOn(m_server.client(), m_prompts, std::move(albumId), rating, star);
}

QCoro::Task<void> LibrarySongListEdits::unstarSongs(QStringList songIds)
{
    // The list that asked announces the change itself, once, to every list.
    if (LibraryRepository* library = m_library.repository())
        co_await library->toggleFavourite(false, std::move(songIds), false);
}

QCoro::Task<void> LibrarySongListEdits::removeFromPlaylist(
    QString playlistId, QString playlistName, QStringList rowIds, QString firstTitle)
{
    // The pointer turns null once the playlist operations are destroyed; the call then finishes
    // without asking or removing anything.
    QPointer<PlaylistActions> playlists = m_playlists;
    if (playlists)
        co_await playlists->removeSongsFromPlaylist(
            std::move(playlistId), std::move(playlistName), std::move(rowIds), std::move(firstTitle));
}

QCoro::Task<void> LibrarySongListEdits::deletePlaylist(QString playlistId)
{
    // Same rule as for removing songs: without the playlist operations nothing is deleted and no
    // outcome is shown.
    QPointer<PlaylistActions> playlists = m_playlists;
    if (playlists)
        co_await playlists->deleteConfirmedPlaylist(std::move(playlistId));
}
