#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "shell/PlaylistTargetsModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppSettings;
class Connectivity;
class CurrentLibrary;
class CurrentServer;
class EventBus;
class LibraryRepository;
class MusicServerClient;
class UserPrompts;

// What the playlist operations change on screen besides their prompts: the
// sheet they may be started from and the playlists the sidebar lists.
class PlaylistScreens
{
public:
    virtual ~PlaylistScreens() = default;

    // Closes the sheet or panel on screen and waits for it.
    virtual QCoro::Task<void> hidePanel() = 0;
    // The playlists view model takes a new order.
    virtual void replacePlaylists(QList<std::shared_ptr<LibraryPlaylist>> playlists) = 0;

    // One that shows nothing.
    static PlaylistScreens& none();
};

// What the playlist operations reach: the server they change, the library
// that keeps its rows, whether the network is usable, the toasts and dialogs.
struct PlaylistActionsContext
{
    CurrentServer& server;
    CurrentLibrary& library;
    Connectivity& connectivity;
    UserPrompts& prompts;
    PlaylistScreens& screens;
    EventBus& bus;
    // Its songListSongSortType orders an exported playlist; by id without settings.
    AppSettings* settings = nullptr;
};

// The id a playlist sync is logged under: six letters and digits.
QString randomSyncId();

// Every change a user makes to playlists: adding, starring, removing,
// creating, renaming, deleting, the local order and the playlist files.
// Changes on the server first check that the network is usable and that there
// is a current server; otherwise they only say so. A failed call changes
// nothing the user has and always takes the loading indicator down.
class PlaylistActions : public QObject, public PlaylistTargetChoices
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the song lists; QML reaches it as SongLists.playlists")
public:
    explicit PlaylistActions(PlaylistActionsContext context, QObject* parent = nullptr);

    // The current library's playlists in the user's order, their song counts
    // brought up to date with one list call to the server.
    QCoro::Task<QList<std::shared_ptr<LibraryPlaylist>>> loadPlaylists();
    // a before b: the smaller order index (none: 0), then the later creation.
    static void sortByLocalOrder(QList<std::shared_ptr<LibraryPlaylist>>& playlists, const QHash<QString, int>& order);

    // The songs (server ids) not yet in the playlist; with none left the server
    // is not called (Audio Station reads an empty addition as a rename).
    QCoro::Task<bool> addSongsToPlaylist(QStringList songIds, QString playlistItemId);
    QCoro::Task<void> starSongs(QStringList songIds);
    // After the user confirms: the entries are read again from the server and
    // only those of these songs (row ids) are removed; the local rows go only
    // when the server took it.
    QCoro::Task<bool> removeSongsFromPlaylist(
        QString playlistItemId, QString playlistName, QStringList rowIds, QString firstTitle);
    // Audio Station rewrites a run of positions: the run from the smallest to
    // the largest removed position must be whole in the stored entries, and the
    // server must still hold the same songs there.
    static QCoro::Task<bool> removeSongsByRange(
        MusicServerClient& client, LibraryRepository& repository, QString playlistItemId, QStringList removeIds);
    // Without an id: a new playlist holding songIds; with one: its new name.
    // The new or renamed playlist's id, none when nothing was done.
    QCoro::Task<std::optional<QString>> createOrRenamePlaylist(
        QStringList songIds, std::optional<QString> playlistItemId, QString currentName);
    QCoro::Task<bool> deletePlaylist(QString playlistItemId, QString name);
    // The same once the user has said yes elsewhere (the songs page asks its own question).
    QCoro::Task<bool> deleteConfirmedPlaylist(QString playlistItemId);
    // Order indices 1..n in the given order, stored on this device only.
    QCoro::Task<void> savePlaylistOrder(QList<std::shared_ptr<LibraryPlaylist>> playlists);

    // Into the playlist with that id, or into a new one named after the file.
    QCoro::Task<bool> importM3uPlaylist(std::optional<QString> playlistItemId);
    // The songs of the playlist, read whole from the server under the loading
    // indicator, to a file the user picks; a failed read writes nothing.
    QCoro::Task<bool> exportM3uPlaylist(QString name, QString playlistItemId);
    // Any list of songs (an album, a folder) to a file the user picks.
    QCoro::Task<bool> exportM3uSongs(QString name, QList<LibrarySong> songs);

    // Where the file dialogs open: the documents folder.
    Q_INVOKABLE QUrl documentsFolder() const;

    // For QML; none of them waits.
    Q_INVOKABLE void createPlaylist(const QStringList& songIds);
    // The add-to-playlist sheet's "Create Playlist": the sheet closes first.
    Q_INVOKABLE void createPlaylistFromSheet(const QStringList& songIds);
    Q_INVOKABLE void renamePlaylist(const QString& playlistItemId, const QString& currentName);
    Q_INVOKABLE void removePlaylist(const QString& playlistItemId, const QString& name);
    Q_INVOKABLE void importPlaylist(const QString& playlistItemId = {});
    Q_INVOKABLE void exportPlaylist(const QString& name, const QString& playlistItemId);

    // The add-to-playlist sheet's rows.
    void starChosenSongs(QStringList songIds) override;
    void addChosenSongs(QStringList songIds, QString playlistItemId) override;

private:
    QCoro::Task<void> createAfterSheet(QStringList songIds);
    bool refusedOffline();
    void loading(bool on) const;

    PlaylistActionsContext m_context;
};
