#pragma once

#include "model/Album.h"
#include "model/Artist.h"
#include "model/Song.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <deque>
#include <memory>
#include <optional>

class LibraryDatabase;

// Every write of one song walk, in three stages that overlap: the UI thread
// only hands each round of the server's songs over; a builder thread of the
// writer's own turns them into rows (folder rows derived in one pass over the
// walk); the database thread commits them in large transactions. A whole walk
// into an empty song table loads it without the list-order indexes and builds
// them once at the end, which SQLite does far faster than keeping them row by
// row; should the program end in between, the next open of the file builds the
// missing ones.
class SongSyncWriter
{
public:
    SongSyncWriter(LibraryDatabase& database, QString syncId);
    ~SongSyncWriter();
    SongSyncWriter(const SongSyncWriter&) = delete;
    SongSyncWriter& operator=(const SongSyncWriter&) = delete;

    // Before the first songs: a whole walk into an empty song table defers the
    // list-order indexes until finish().
    QCoro::Task<void> begin(bool wholeList);
    // Takes a round of songs; with `commitNow` (the walk's last round) they are
    // committed with those gathered before. Throws the failure of an earlier
    // round's rows or commit.
    QCoro::Task<void> add(QList<Song> songs, bool commitNow);
    // Waits for the rounds handed over; with `writeRest` commits what was
    // gathered, else drops it. Then builds any deferred indexes.
    QCoro::Task<void> finish(bool writeRest);
    // After a failure: builds any deferred indexes; never throws.
    QCoro::Task<void> restoreIndexes();

    // The list-order indexes of the song table, by name, from the schema's own list.
    static QStringList deferrableIndexNames();

private:
    struct Rows;
    struct Built;
    // Hands the oldest round's rows, once built, to the database thread when
    // they complete a commit.
    QCoro::Task<void> handOver(QFuture<std::shared_ptr<Built>> building);
    QCoro::Task<void> awaitCommits(qsizetype keep);

    LibraryDatabase& m_database;
    // The rows being gathered; only the builder thread touches them once the first round is queued.
    std::shared_ptr<Rows> m_rows;
    // The database thread's own state: are the list-order indexes missing?
    std::shared_ptr<bool> m_indexesDeferred;
    // One thread, so the rounds are built in order.
    QThreadPool m_builder;
    std::optional<QFuture<std::shared_ptr<Built>>> m_building;
    std::deque<QCoro::Task<void>> m_commits;
};

// A round of a sync's album or artist list, its rows built and committed on the
// database thread, each row carrying the sync's id.
QCoro::Task<void> writeSyncedAlbums(LibraryDatabase& database, QList<Album> albums, QString syncId);
QCoro::Task<void> writeSyncedArtists(LibraryDatabase& database, QList<Artist> artists, QString syncId);
