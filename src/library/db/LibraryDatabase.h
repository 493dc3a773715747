#pragma once

#include "library/db/DatabaseBatch.h"
#include "library/db/SqlTypes.h"
#include "library/db/SqliteDatabase.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QObject;

// What opening a file with a schema version runs, all on the database thread.
class DatabaseSchema
{
public:
    virtual ~DatabaseSchema() = default;

    // A new file (user version 0): build the schema of `version`.
    virtual void create(SqliteDatabase& db, int version) = 0;
    // A file below `newVersion`.
    virtual void upgrade(SqliteDatabase& db, int oldVersion, int newVersion) = 0;
    // After every successful open.
    virtual void opened(SqliteDatabase& db) = 0;
};

// The process-wide database handle. It owns one worker thread that holds the
// connection; every call runs there in the order it was made, and the result
// or the DatabaseError comes back to the awaiting coroutine on its own thread.
class LibraryDatabase
{
public:
    // A handle over an already open connection (tests, in-memory databases);
    // with null, every call fails until a connection is opened.
    explicit LibraryDatabase(std::unique_ptr<SqliteDatabase> connection);
    ~LibraryDatabase();
    LibraryDatabase(const LibraryDatabase&) = delete;
    LibraryDatabase& operator=(const LibraryDatabase&) = delete;

    // Opens `path` with schema `version`: create or upgrade and the new user
    // version form one transaction, rolled back on any error, so that a failed
    // attempt leaves the file as it was. A file of a newer version is not
    // opened for writing and not changed: throws DatabaseTooNewError.
    static QCoro::Task<std::unique_ptr<LibraryDatabase>> open(
        QString path, int version, std::shared_ptr<DatabaseSchema> schema);

    // Inside a coroutine, name the lambda first and co_await run(std::move(work)):
    // g++ 12 destroys a lambda (or braced) temporary inside a co_await
    // expression twice. The wrappers below are plain functions, safe to await directly.
    template<class F> auto run(F&& f) -> QCoro::Task<std::invoke_result_t<std::decay_t<F>&, SqliteDatabase&>>;

    QCoro::Task<SqlRows> query(QString sql, SqlArgs args = {});
    QCoro::Task<void> execute(QString sql, SqlArgs args = {});
    // Answers the number of deleted rows.
    QCoro::Task<int> rawDelete(QString sql, SqlArgs args = {});
    // Conflict: replace.
    QCoro::Task<void> insert(QString table, QStringList columns, SqlArgs values);
    QCoro::Task<int> update(QString table, QStringList columns, SqlArgs values, SqlCondition where);
    QCoro::Task<int> remove(QString table, SqlCondition where);
    QCoro::Task<void> commit(DatabaseBatch batch);

private:
    // Queues `job` on the database thread; the future finishes after it ran, or
    // is cancelled when the handle went away first.
    QFuture<void> post(std::function<void(SqliteDatabase*)> job);
    void adopt(std::unique_ptr<SqliteDatabase> connection);

    class Worker;
    QThread m_thread;
    std::unique_ptr<Worker> m_worker;
};

namespace librarydb_detail {
template<class R> struct RunState
{
    std::optional<R> value;
    std::exception_ptr error;
    bool finished = false;
};
template<> struct RunState<void>
{
    std::exception_ptr error;
    bool finished = false;
};
DatabaseError notOpenError();
DatabaseError abandonedError();
} // namespace librarydb_detail

namespace librarydb_detail {
template<class R> QCoro::Task<R> awaitRun(QFuture<void> done, std::shared_ptr<RunState<R>> state)
{
    co_await done;
    if (state->error)
        std::rethrow_exception(state->error);
    if (!state->finished)
        throw abandonedError();
    if constexpr (!std::is_void_v<R>) {
        R result = std::move(*state->value);
        co_return result;
    }
}
} // namespace librarydb_detail

// Not a coroutine itself, so that the wrappers can hand it lambda temporaries.
template<class F>
auto LibraryDatabase::run(F&& f) -> QCoro::Task<std::invoke_result_t<std::decay_t<F>&, SqliteDatabase&>>
{
    using R = std::invoke_result_t<std::decay_t<F>&, SqliteDatabase&>;
    auto state = std::make_shared<librarydb_detail::RunState<R>>();
    auto work = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
    QFuture<void> done = post([state, work](SqliteDatabase* db) {
        try {
            if (!db)
                throw librarydb_detail::notOpenError();
            if constexpr (std::is_void_v<R>)
                (*work)(*db);
            else
                state->value.emplace((*work)(*db));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished = true;
    });
    return librarydb_detail::awaitRun<R>(std::move(done), std::move(state));
}
