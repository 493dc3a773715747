#pragma once

#include "library/LibraryRows.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class CurrentLibrary;
class CurrentServer;
class PlaylistActions;
class QObject;
class UserPrompts;
struct ListedSong;

// The song files of this device as a song list sees them: a play keeps the
// audio cache within its limit first, and a row that cannot stream shows
// whether its song is on disk.
class SongListFiles
{
public:
    virtual ~SongListFiles() = default;

    // Keeps the audio cache within its limit before a queue is built.
    virtual QCoro::Task<void> enforceCacheLimit() = 0;
    // Whether the song's cache or download file is on disk.
    virtual bool onDisk(const ListedSong& song) const = 0;

    // No cache: nothing to trim, nothing on disk.
    static SongListFiles& none();
};

// What the song lists change on the current server and in its library.
class SongListEdits
{
public:
    virtual ~SongListEdits() = default;

    // The album record; `force` asks the server.
    virtual QCoro::Task<std::optional<LibraryAlbum>> fetchAlbum(QString albumId, bool force) = 0;
    // Rates (rating set) or stars/unstars the album on the server: false
    // after a failure, whose toast it showed.
    virtual QCoro::Task<bool> changeAlbum(QString albumId, std::optional<int> rating, std::optional<bool> star) = 0;
    // Takes the favourite mark off these songs (server ids), announcing nothing itself.
    virtual QCoro::Task<void> unstarSongs(QStringList songIds) = 0;
    // Asks, then takes these entries (row ids) off the playlist.
    virtual QCoro::Task<void> removeFromPlaylist(
        QString playlistId, QString playlistName, QStringList rowIds, QString firstTitle)
        = 0;
    // Deletes the playlist (its server id) the user agreed to delete, on the
    // server and, when the server took it, its rows here; shows the outcome
    // (or the offline refusal) itself.
    virtual QCoro::Task<void> deletePlaylist(QString playlistId) = 0;

    // Reads nothing and changes nothing.
    static SongListEdits& none();
};

// The window around a song-list page.
class SongListFrame
{
public:
    virtual ~SongListFrame() = default;

    // Shows the bar of a list in multi-select mode in the control bar's
    // place; null gives the control bar back.
    virtual void showSelectionBar(QObject* bar) = 0;
    // Leaves the page shown now.
    virtual void closePage() = 0;

    // A window without a control bar or pages.
    static SongListFrame& none();
};

// The program's edits: the library of the current server with its client,
// the prompts for a failed server call, and the playlist operations (owned by
// the shell, which may be gone first).
class LibrarySongListEdits final : public SongListEdits
{
public:
    LibrarySongListEdits(
        CurrentLibrary& library, CurrentServer& server, UserPrompts& prompts, QPointer<PlaylistActions> playlists);
    ~LibrarySongListEdits() override;

    QCoro::Task<std::optional<LibraryAlbum>> fetchAlbum(QString albumId, bool force) override;
    QCoro::Task<bool> changeAlbum(QString albumId, std::optional<int> rating, std::optional<bool> star) override;
    QCoro::Task<void> unstarSongs(QStringList songIds) override;
    QCoro::Task<void> removeFromPlaylist(
        QString playlistId, QString playlistName, QStringList rowIds, QString firstTitle) override;
    QCoro::Task<void> deletePlaylist(QString playlistId) override;

private:
    CurrentLibrary& m_library;
    CurrentServer& m_server;
    UserPrompts& m_prompts;
    QPointer<PlaylistActions> m_playlists;
};
