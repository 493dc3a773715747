#include "library/sync/SongSyncWriter.h"

#include "core/Log.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/ArtistRepository.h"
#include "library/repository/FolderRepository.h"
#include "library/repository/SongRepository.h"
#include "library/sync/LibrarySyncPages.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every commit rewrites the pages it touched; many rounds share one.
constexpr qsizetype songsPerCommit = 20 * syncPageSize;
// Commits queued on the database thread at most, so the rows waiting there stay few.
constexpr qsizetype queuedCommits = 2;

// The rows of a sync are built and written beside the UI, never on it: a frame
// must not wait for a page of rows.
void requireWriterThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        throw DatabaseError(u"sync rows must not be built or written on the UI thread"_s);
}

template<class From, class To>
QCoro::Task<void> writeConverted(LibraryDatabase& database, QList<From> items, QString syncId,
    To (*convert)(const From&, std::optional<QString>), void (*add)(DatabaseBatch&, const QList<To>&))
{
    if (items.isEmpty())
        co_return;
    auto write = [items = std::move(items), syncId = std::move(syncId), convert, add](SqliteDatabase& db) {
        requireWriterThread();
        QList<To> rows;
        rows.reserve(items.size());
        for (const From& item : items)
            rows.append(convert(item, syncId));
        DatabaseBatch batch;
        add(batch, rows);
        batch.applyTo(db);
    };
    QCoro::Task<void> writing = database.run(std::move(write));
    co_await std::move(writing);
}

} // namespace

QCoro::Task<void> writeSyncedAlbums(LibraryDatabase& database, QList<Album> albums, QString syncId)
{
    return writeConverted(database, std::move(albums), std::move(syncId), &libraryAlbumFromAlbum, &addAlbumRows);
}

QCoro::Task<void> writeSyncedArtists(LibraryDatabase& database, QList<Artist> artists, QString syncId)
{
    return writeConverted(database, std::move(artists), std::move(syncId), &libraryArtistFromArtist, &addArtistRows);
}

struct SongSyncWriter::Rows
{
    QString syncId;
    FolderDerivation folders;
    DatabaseBatch batch;
    qsizetype songs = 0;
    // Where the writer's time went, for the log line at its end.
    qint64 buildNanoseconds = 0;
    qint64 commitNanoseconds = 0;
    qsizetype written = 0;
};

// What one round's build hands on: a batch to commit, or its failure.
struct SongSyncWriter::Built
{
    DatabaseBatch batch;
    qsizetype songs = 0;
    std::exception_ptr failure;
};

SongSyncWriter::SongSyncWriter(LibraryDatabase& database, QString syncId)
    : m_database(database)
    , m_rows(std::make_shared<Rows>())
    , m_indexesDeferred(std::make_shared<bool>(false))
{
    m_rows->syncId = std::move(syncId);
    m_builder.setMaxThreadCount(1);
}

SongSyncWriter::~SongSyncWriter()
{
    // A round still being built holds only its own state; it ends before the pool.
    m_builder.waitForDone();
}

QStringList SongSyncWriter::deferrableIndexNames()
{
    // Unique indexes are constraints, not orders: a pattern for plain indexes
    // does not take them.
    static const QRegularExpression plainIndex(
        uR"(^\s*CREATE\s+INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?["`]?(\w+)["`]?\s+ON\s+["`]?(\w+)["`]?\s*\()"_s,
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString& statement : libraryListIndexStatements()) {
        const QRegularExpressionMatch match = plainIndex.match(statement);
        if (match.hasMatch() && match.captured(2).compare(u"song"_s, Qt::CaseInsensitive) == 0)
            names.append(match.captured(1));
    }
    return names;
}

QCoro::Task<void> SongSyncWriter::begin(bool wholeList)
{
    if (!wholeList)
        co_return;
    auto defer = [deferred = m_indexesDeferred, names = deferrableIndexNames()](SqliteDatabase& db) {
        requireWriterThread();
        if (names.isEmpty() || !db.query(u"SELECT 1 FROM song LIMIT 1"_s).isEmpty())
            return;
        DatabaseBatch drops;
        for (const QString& name : names)
            drops.execute(u"DROP INDEX IF EXISTS "_s + quoteSqlIdentifier(name));
        try {
            drops.applyTo(db);
            *deferred = true;
        } catch (const DatabaseError& error) {
            // The walk then keeps the indexes as it goes, only slower.
            logWarning(u"list indexes not deferred: "_s + error.message());
        }
    };
    QCoro::Task<void> deferring = m_database.run(std::move(defer));
    co_await std::move(deferring);
}

QCoro::Task<void> SongSyncWriter::awaitCommits(qsizetype keep)
{
    while (qsizetype(m_commits.size()) > keep) {
        QCoro::Task<void> oldest = std::move(m_commits.front());
        m_commits.pop_front();
        co_await std::move(oldest);
    }
}

QCoro::Task<void> SongSyncWriter::handOver(QFuture<std::shared_ptr<Built>> building)
{
    const std::shared_ptr<Built> built = co_await building;
    if (built->failure)
        std::rethrow_exception(built->failure);
    if (built->batch.isEmpty())
        co_return;
    co_await awaitCommits(queuedCommits - 1);
    auto commit = [built, rows = m_rows](SqliteDatabase& db) {
        requireWriterThread();
        QElapsedTimer timer;
        timer.start();
        built->batch.applyTo(db);
        built->batch = {};
        // Read at the end, once every round has been built.
        rows->commitNanoseconds += timer.nsecsElapsed();
        rows->written += built->songs;
    };
    m_commits.push_back(m_database.run(std::move(commit)));
}

QCoro::Task<void> SongSyncWriter::add(QList<Song> songs, bool commitNow)
{
    // Queued behind the round before it on the builder's one thread.
    auto build = [rows = m_rows, songs = std::move(songs), commitNow]() mutable {
        auto built = std::make_shared<Built>();
        try {
            requireWriterThread();
            QElapsedTimer timer;
            timer.start();
            QList<LibrarySong> library = librarySongsFromSongs(std::move(songs), rows->syncId);
            addSongsWithFolders(rows->batch, rows->folders, library);
            rows->songs += library.size();
            if (commitNow || rows->songs >= songsPerCommit) {
                built->batch = std::exchange(rows->batch, {});
                built->songs = std::exchange(rows->songs, 0);
            }
            rows->buildNanoseconds += timer.nsecsElapsed();
        } catch (...) {
            built->failure = std::current_exception();
        }
        return built;
    };
    std::optional<QFuture<std::shared_ptr<Built>>> previous
        = std::exchange(m_building, QtConcurrent::run(&m_builder, std::move(build)));
    if (previous)
        co_await handOver(std::move(*previous));
}

QCoro::Task<void> SongSyncWriter::finish(bool writeRest)
{
    std::optional<QFuture<std::shared_ptr<Built>>> building = std::exchange(m_building, std::nullopt);
    if (writeRest) {
        if (building)
            co_await handOver(std::move(*building));
        // What the last round left gathered.
        auto rest = [rows = m_rows] {
            auto built = std::make_shared<Built>();
            built->batch = std::exchange(rows->batch, {});
            built->songs = std::exchange(rows->songs, 0);
            return built;
        };
        co_await handOver(QtConcurrent::run(&m_builder, std::move(rest)));
    } else {
        // A stopped walk writes nothing more; the round being built is dropped with the rest.
        if (building)
            co_await *building;
        m_rows->batch = {};
        m_rows->songs = 0;
    }
    co_await awaitCommits(0);
    auto last = [rows = m_rows, deferred = m_indexesDeferred](SqliteDatabase& db) {
        if (rows->written > 0) {
            logInfo(u"%1 song rows built in %2 ms, written in %3 ms"_s.arg(rows->written)
                        .arg(rows->buildNanoseconds / 1'000'000)
                        .arg(rows->commitNanoseconds / 1'000'000));
        }
        if (!std::exchange(*deferred, false))
            return;
        QElapsedTimer timer;
        timer.start();
        // Logs its own failure; a missing index costs list speed until the next open.
        ensureLibraryListIndexes(db);
        logInfo(u"list indexes built in %1 ms"_s.arg(timer.elapsed()));
    };
    QCoro::Task<void> finishing = m_database.run(std::move(last));
    co_await std::move(finishing);
}

QCoro::Task<void> SongSyncWriter::restoreIndexes()
{
    // Queued after any commit in flight, whose outcome no longer matters here.
    m_commits.clear();
    m_building.reset();
    auto restore = [deferred = m_indexesDeferred](SqliteDatabase& db) {
        if (std::exchange(*deferred, false))
            ensureLibraryListIndexes(db);
    };
    try {
        QCoro::Task<void> restoring = m_database.run(std::move(restore));
        co_await std::move(restoring);
    } catch (...) {
        logWarning(u"list indexes not restored until the next open"_s);
    }
}
