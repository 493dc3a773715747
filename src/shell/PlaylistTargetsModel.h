#pragma once

#include "core/Subscription.h"
#include "library/LibraryRows.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CurrentLibrary;
class CurrentServer;
class EventBus;

// What the add-to-playlist sheet lists: the current server's playlists, its
// favourite songs and the true count of a playlist that says 0.
class PlaylistTargetReads
{
public:
    virtual ~PlaylistTargetReads() = default;

    // The current server's playlists from the repository; empty without one.
    virtual QCoro::Task<QList<LibraryPlaylist>> playlists() = 0;
    // The favourite songs of the current library.
    virtual QCoro::Task<int> favoriteCount() = 0;
    // The song count of a playlist that says 0, from the server (and stored);
    // none when it cannot be had.
    virtual QCoro::Task<std::optional<int>> serverSongCount(LibraryPlaylist playlist) = 0;
};

// The reads over the library of the current client: its stored playlists, its
// favourite songs, and the server's count of a playlist that says 0, written
// back to its row. Without a client or a library the list is Favorites with 0.
class LibraryPlaylistTargetReads final : public PlaylistTargetReads
{
public:
    LibraryPlaylistTargetReads(CurrentLibrary& library, CurrentServer& server);

    QCoro::Task<QList<LibraryPlaylist>> playlists() override;
    QCoro::Task<int> favoriteCount() override;
    QCoro::Task<std::optional<int>> serverSongCount(LibraryPlaylist playlist) override;

private:
    CurrentLibrary& m_library;
    CurrentServer& m_server;
};

// What choosing a target starts; the sheet does not wait for it.
class PlaylistTargetChoices
{
public:
    virtual ~PlaylistTargetChoices() = default;

    virtual void starChosenSongs(QStringList songIds) = 0;
    virtual void addChosenSongs(QStringList songIds, QString playlistItemId) = 0;

    // One that does nothing.
    static PlaylistTargetChoices& none();
};

// The targets of the add-to-playlist sheet: "Favorites" with the number of
// favourite songs, then every playlist of the current server that has no rules
// (a smart playlist is never a target). Choosing a row adds the sheet's songs
// to it; the list does not wait for that.
class PlaylistTargetsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheet that shows it")
    Q_PROPERTY(QStringList songIds READ songIds CONSTANT)
    Q_PROPERTY(int favoriteCount READ favoriteCount NOTIFY countsChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, CountRole, CountTextRole, FavoritesRole, ItemIdRole };

    PlaylistTargetsModel(QStringList songIds, PlaylistTargetReads& reads, PlaylistTargetChoices& choices, EventBus& bus,
        QObject* parent = nullptr);

    QStringList songIds() const { return m_songIds; }
    int favoriteCount() const { return m_favoriteCount; }
    const QList<LibraryPlaylist>& playlists() const { return m_playlists; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The load after the first frame, and again when a song-list load ends.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadPlaylistCards();
    // Row 0 stars the songs, row i adds them to playlist i - 1.
    Q_INVOKABLE void choose(int row);

    // The count under a name: "12 songs" / "12 首歌曲".
    static QString countText(int count);

Q_SIGNALS:
    void countsChanged();

private:
    QStringList m_songIds;
    PlaylistTargetReads& m_reads;
    PlaylistTargetChoices& m_choices;
    QList<LibraryPlaylist> m_playlists;
    int m_favoriteCount = 0;
    Subscription m_songLists;
    // Bumped by every load; the answers of an earlier one are dropped.
    quint64 m_generation = 0;
};
