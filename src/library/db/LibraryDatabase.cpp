#include "library/db/LibraryDatabase.h"

#include "library/db/SqliteTransaction.h"

#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <sqlite3.h>

#include <malloc.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// The page cache is large so that a sync's writes and a long list's reads stay
// in memory while they run; at rest it would hold tens of megabytes of pages
// the kernel keeps in its file cache anyway. Once no call has come for this
// long, it goes back to the system.
constexpr std::chrono::seconds idleBeforeRelease { 4 };

} // namespace

class LibraryDatabase::Worker : public QObject
{
public:
    Worker()
    {
        m_idle.setSingleShot(true);
        m_idle.setInterval(idleBeforeRelease);
        QObject::connect(&m_idle, &QTimer::timeout, this, [this] { releaseCache(); });
    }

    std::unique_ptr<SqliteDatabase> connection;

    // On the database thread, as its last call: a timer is stopped where it runs.
    void stopIdleTimer()
    {
        m_closing = true;
        m_idle.stop();
    }

protected:
    // Every call reaches the thread as an event of this object.
    bool event(QEvent* event) override
    {
        const bool handled = QObject::event(event);
        if (event->type() == QEvent::MetaCall && connection && !m_closing)
            m_idle.start();
        return handled;
    }

private:
    void releaseCache()
    {
        if (!connection)
            return;
        sqlite3_db_release_memory(connection->handle());
        // The freed pages sit in this thread's allocator arena until trimmed.
        malloc_trim(0);
    }

    // A child, so that it moves to the database thread with the worker.
    QTimer m_idle { this };
    bool m_closing = false;
};

DatabaseError librarydb_detail::notOpenError()
{
    return DatabaseError(u"the library database is not open"_s);
}

DatabaseError librarydb_detail::abandonedError()
{
    return DatabaseError(u"the library database was closed before the call ran"_s);
}

LibraryDatabase::LibraryDatabase(std::unique_ptr<SqliteDatabase> connection)
    : m_worker(std::make_unique<Worker>())
{
    m_thread.setObjectName(u"library-db"_s);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    if (connection)
        adopt(std::move(connection));
}

LibraryDatabase::~LibraryDatabase()
{
    // Calls made before this point still run, so that no queued write is lost;
    // the thread stops after the last of them.
    QThread* thread = &m_thread;
    Worker* worker = m_worker.get();
    QMetaObject::invokeMethod(worker, [worker, thread] {
        worker->stopIdleTimer();
        thread->quit();
    });
    m_thread.wait();
    // The connection closes with the worker, now that its thread has ended.
    m_worker.reset();
}

void LibraryDatabase::adopt(std::unique_ptr<SqliteDatabase> connection)
{
    // Handed over through the queue so that it is set before any later call runs.
    auto holder = std::make_shared<std::unique_ptr<SqliteDatabase>>(std::move(connection));
    Worker* worker = m_worker.get();
    QMetaObject::invokeMethod(worker, [worker, holder] { worker->connection = std::move(*holder); });
}

QFuture<void> LibraryDatabase::post(std::function<void(SqliteDatabase*)> job)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    Worker* worker = m_worker.get();
    QMetaObject::invokeMethod(worker, [worker, promise, job = std::move(job)] {
        job(worker->connection.get());
        promise->finish();
    });
    return future;
}

namespace {

std::unique_ptr<SqliteDatabase> openWithSchema(const QString& path, int version, DatabaseSchema& schema)
{
    // A newer file is only looked at, read-only and without switching its
    // journal, so that it stays exactly as the newer program left it.
    if (QFileInfo::exists(path)) {
        auto look = SqliteDatabase::open(path, SqliteDatabase::OpenOptions { true, false });
        const int found = look->userVersion();
        if (found > version)
            throw DatabaseTooNewError(found, version);
    }
    // The journal switches to WAL only after a successful open, so that a
    // failed upgrade leaves an old file exactly as it was.
    auto db = SqliteDatabase::open(path, SqliteDatabase::OpenOptions { false, false });
    {
        SqliteTransaction transaction(*db);
        const int found = db->userVersion();
        if (found > version)
            throw DatabaseTooNewError(found, version);
        if (found == 0)
            schema.create(*db, version);
        else if (found < version)
            schema.upgrade(*db, found, version);
        if (found != version)
            db->setUserVersion(version);
        transaction.commit();
    }
    db->useWriteAheadLog();
    schema.opened(*db);
    return db;
}

} // namespace

QCoro::Task<std::unique_ptr<LibraryDatabase>> LibraryDatabase::open(
    QString path, int version, std::shared_ptr<DatabaseSchema> schema)
{
    auto handle = std::make_unique<LibraryDatabase>(nullptr);
    auto state = std::make_shared<librarydb_detail::RunState<void>>();
    Worker* worker = handle->m_worker.get();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QMetaObject::invokeMethod(worker, [worker, promise, state, path, version, schema] {
        try {
            worker->connection = openWithSchema(path, version, *schema);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished = true;
        promise->finish();
    });
    co_await done;
    if (state->error)
        std::rethrow_exception(state->error);
    if (!state->finished)
        throw librarydb_detail::abandonedError();
    co_return handle;
}

QCoro::Task<SqlRows> LibraryDatabase::query(QString sql, SqlArgs args)
{
    return run([sql = std::move(sql), args = std::move(args)](SqliteDatabase& db) { return db.query(sql, args); });
}

QCoro::Task<void> LibraryDatabase::execute(QString sql, SqlArgs args)
{
    return run([sql = std::move(sql), args = std::move(args)](SqliteDatabase& db) { db.execute(sql, args); });
}

QCoro::Task<int> LibraryDatabase::rawDelete(QString sql, SqlArgs args)
{
    return run([sql = std::move(sql), args = std::move(args)](SqliteDatabase& db) {
        db.execute(sql, args);
        return db.changes();
    });
}

QCoro::Task<void> LibraryDatabase::insert(QString table, QStringList columns, SqlArgs values)
{
    return run([table = std::move(table), columns = std::move(columns), values = std::move(values)](
                   SqliteDatabase& db) { db.insertOrReplace(table, columns, values); });
}

QCoro::Task<int> LibraryDatabase::update(QString table, QStringList columns, SqlArgs values, SqlCondition where)
{
    return run([table = std::move(table), columns = std::move(columns), values = std::move(values),
                   where = std::move(where)](SqliteDatabase& db) { return db.update(table, columns, values, where); });
}

QCoro::Task<int> LibraryDatabase::remove(QString table, SqlCondition where)
{
    return run(
        [table = std::move(table), where = std::move(where)](SqliteDatabase& db) { return db.remove(table, where); });
}

QCoro::Task<void> LibraryDatabase::commit(DatabaseBatch batch)
{
    auto shared = std::make_shared<DatabaseBatch>(std::move(batch));
    return run([shared](SqliteDatabase& db) { shared->applyTo(db); });
}
