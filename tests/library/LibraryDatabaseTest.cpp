/*
 * Exercises the SQLite layer from single connections up to the threaded handle and its batches.
 * Binding, row reading, transactions and remembered row ids are tested directly on a connection,
 * mostly in memory. The fixture instead creates an `item` table in a temporary file and hands the
 * connection to a LibraryDatabase, whose calls return tasks that runTask drives to their result.
 * Its tests lean on two rules: calls run in the order they were made, and a batch is committed
 * whole or not at all. Most checks read the table back afterwards, so they judge what was stored
 * and not merely that a call returned.
 */
#include "library/db/LibraryDatabase.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/SqlFunctions.h"
#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteTransaction.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class DatabaseFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a null m_db.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(u"test.db"_s);
        // The table is made while this thread still holds the connection, so it exists before the
        // first call is queued.
        auto connection = SqliteDatabase::open(m_path);
        connection->executeScript(u"CREATE TABLE item (_id TEXT PRIMARY KEY, name TEXT NOT NULL, size INTEGER, "
                                  "score REAL, data BLOB)"_s);
        // The raw pointer has to be taken before the move on the next line, which leaves
        // `connection` empty. From then on m_db owns the object.
        m_connection = connection.get();
        m_db = std::make_unique<LibraryDatabase>(std::move(connection));
    }

    // Read from this thread: the database thread would count the question as a call.
    int cacheBytes() const
    {
        int used = 0;
        int highWater = 0;
        // The final 0 asks SQLite not to reset its counters, so repeated polling does not alter
        // what is measured.
        sqlite3_db_status(m_connection->handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highWater, 0);
        return used;
    }

    // The table name is joined into the SQL as text because an identifier cannot be bound as an
    // argument. Pass only a plain table name. The alias `n` is what the reader below looks up.
    qint64 count(const QString& table = u"item"_s)
    {
        const SqlRows rows = runTask(m_db->query(u"SELECT count(*) AS n FROM "_s + table));
        return rows.first().integer(u"n");
    }

    // Members are destroyed in reverse order, so m_db closes the database before m_dir deletes the
    // directory it lies in. Keep the directory first.
    QTemporaryDir m_dir;
    QString m_path;
    // Borrowed from m_db, and so valid only as long as m_db lives.
    SqliteDatabase* m_connection = nullptr;
    std::unique_ptr<LibraryDatabase> m_db;
};

// Values are matched to these names by position, so each row written with this list must give id,
// name, size, score and data in this order.
const QStringList itemColumns { u"_id"_s, u"name"_s, u"size"_s, u"score"_s, u"data"_s };

} // namespace

// One value to bind and what should come back. `sqliteType` is the word SQL typeof() gives, and
// `readBack` differs from `bound` where SQLite has no such type: true returns as the 64-bit
// integer 1, a datetime as text.
struct BindCase
{
    const char* label;
    QVariant bound;
    const char* sqliteType;
    QVariant readBack;
};

TEST(SqliteStatementBinding, StoresEachValueKindAsItsSqliteType)
{
    // Ten milliseconds must appear as ".010", padded to three digits, and UTC as the closing "Z".
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    // 1 << 40 does not fit in 32 bits, so a narrowing bind would show. The blob is given an
    // explicit length because its first byte is zero, which would otherwise end it at once. A null
    // QString and an invalid QVariant are deliberately different: the first is empty text, the
    // second NULL.
    const std::vector<BindCase> cases {
        { "true", QVariant(true), "integer", QVariant(qint64(1)) },
        { "false", QVariant(false), "integer", QVariant(qint64(0)) },
        { "int", QVariant(42), "integer", QVariant(qint64(42)) },
        { "int64", QVariant(qint64(1) << 40), "integer", QVariant(qint64(1) << 40) },
        { "double", QVariant(1.5), "real", QVariant(1.5) },
        { "text", QVariant(u"晴天 / x"_s), "text", QVariant(u"晴天 / x"_s) },
        { "null QString is empty text", QVariant(QString()), "text", QVariant(u""_s) },
        { "blob", QVariant(QByteArray("\x00\x01", 2)), "blob", QVariant(QByteArray("\x00\x01", 2)) },
        { "empty blob stays blob", QVariant(QByteArray()), "blob", QVariant(QByteArray("")) },
        { "invalid is NULL", QVariant(), "null", QVariant() },
        { "datetime is ISO text", QVariant(when), "text", QVariant(u"2024-05-06T07:08:09.010Z"_s) },
    };
    auto db = SqliteDatabase::openInMemory();
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The value is bound twice, once to be returned and once for typeof(). No table is
        // involved, so no column affinity can convert it on the way.
        const SqlRows rows = db->query(u"SELECT ? AS v, typeof(?) AS t"_s, { c.bound, c.bound });
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().text(u"t"), QString::fromLatin1(c.sqliteType));
        EXPECT_EQ(rows.first().value(u"v"), c.readBack);
        // QVariant equality compares numbers across types, so an int 42 would equal a 64-bit 42.
        // The type id is therefore checked separately.
        EXPECT_EQ(rows.first().value(u"v").typeId(), c.readBack.typeId());
    }
}

// Both directions must throw: one argument for two placeholders, and two arguments for one.
TEST(SqliteStatementBinding, ArgumentCountMustMatchPlaceholders)
{
    auto db = SqliteDatabase::openInMemory();
    EXPECT_THROW(db->query(u"SELECT ?, ?"_s, { 1 }), DatabaseError);
    EXPECT_THROW(db->query(u"SELECT ?"_s, { 1, 2 }), DatabaseError);
    // The cached statement is still usable after a failed bind.
    EXPECT_EQ(db->query(u"SELECT ?, ?"_s, { 1, 2 }).first().at(1).toInt(), 2);
}

TEST(SqliteStatementBinding, BoundTextIsNeverSql)
{
    auto db = SqliteDatabase::openInMemory();
    db->executeScript(u"CREATE TABLE t (v TEXT)"_s);
    // The quote would end a string literal if this text were joined into the SQL. The insert and
    // the later comparison both bind it, so the table must survive and the row must match
    // character for character.
    const QString hostile = u"x'); DROP TABLE t; --"_s;
    db->insertOrReplace(u"t"_s, { u"v"_s }, { hostile });
    const SqlRows rows = db->query(u"SELECT v FROM t WHERE v = ?"_s, { hostile });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text(u"v"), hostile);
}

// SQLite compiles only the first statement of a text and hands back the rest, so a second one has
// to be detected and refused rather than silently dropped.
TEST(SqliteStatementBinding, RejectsSecondStatementInOneCall)
{
    auto db = SqliteDatabase::openInMemory();
    db->executeScript(u"CREATE TABLE t (v TEXT)"_s);
    EXPECT_THROW(db->execute(u"INSERT INTO t VALUES ('a'); DROP TABLE t"_s), DatabaseError);
    // An aggregate gives one row even for an empty table, so this shows that `t` still exists, not
    // whether 'a' was stored.
    EXPECT_EQ(db->query(u"SELECT count(*) FROM t"_s).size(), 1);
}

// Column b is present but NULL, while "missing" is absent. has() tells the two apart, whereas the
// typed readers give the fallback for both. Column c holds text, which real() converts to 2.5, and
// an index past the end gives an invalid value instead of failing.
TEST(SqlRowReading, AccessorsFallBackOnNullAndAbsentColumns)
{
    const SqlRow row({ u"a"_s, u"b"_s, u"c"_s }, { QVariant(qint64(3)), QVariant(), QVariant(u"2.5"_s) });
    EXPECT_EQ(row.integer(u"a"), 3);
    EXPECT_TRUE(row.isNull(u"b"));
    EXPECT_TRUE(row.has(u"b"));
    EXPECT_EQ(row.text(u"b"), u""_s);
    EXPECT_EQ(row.integer(u"b", 7), 7);
    EXPECT_EQ(row.real(u"c"), 2.5);
    EXPECT_FALSE(row.has(u"missing"));
    EXPECT_FALSE(row.value(u"missing").isValid());
    EXPECT_EQ(row.real(u"missing", -1), -1);
    EXPECT_FALSE(row.at(9).isValid());
    EXPECT_EQ(row.columnCount(), 3);
    EXPECT_EQ(row.columnName(2), u"c"_s);
}

// AND binds tighter than OR, so without the brackets the joined text would mean x = ? OR (y = ?
// AND z = ?). The arguments must follow the placeholders from left to right, hence 1, 2, 3.
TEST(SqlConditionJoin, WrapsEachSideAndKeepsArgumentOrder)
{
    const SqlCondition a { u"x = ? OR y = ?"_s, { 1, 2 } };
    const SqlCondition b { u"z = ?"_s, { 3 } };
    const SqlCondition joined = a && b;
    EXPECT_EQ(joined.where, u"(x = ? OR y = ?) AND (z = ?)"_s);
    EXPECT_EQ(joined.args, (SqlArgs { 1, 2, 3 }));
    // An empty side adds neither brackets nor an AND: the other condition comes back as it was.
    EXPECT_EQ((SqlCondition {} && b).where, b.where);
    EXPECT_EQ((a && SqlCondition {}).args, a.args);
    EXPECT_TRUE(SqlCondition {}.isEmpty());
}

TEST_F(DatabaseFile, OpensInWriteAheadLogMode)
{
    const SqlRows rows = runTask(m_db->query(u"PRAGMA journal_mode"_s));
    EXPECT_EQ(rows.first().at(0).toString(), u"wal"_s);
}

TEST_F(DatabaseFile, TableHelpersInsertUpdateAndRemoveByCondition)
{
    runTask(m_db->insert(u"item"_s, itemColumns, { u"a"_s, u"first"_s, 1, 0.5, QVariant() }));
    runTask(m_db->insert(u"item"_s, itemColumns, { u"b"_s, u"second"_s, 2, 1.5, QVariant() }));
    // Same key replaces.
    runTask(m_db->insert(u"item"_s, itemColumns, { u"a"_s, u"again"_s, 3, 0.0, QVariant() }));
    EXPECT_EQ(count(), 2);

    // Only row 'a' is now named "again", so one row changes and its size goes from 3 to 10. That
    // 10 is also what lets the later `size > 5` delete find it.
    const int updated
        = runTask(m_db->update(u"item"_s, { u"size"_s }, { 10 }, SqlCondition { u"name = ?"_s, { u"again"_s } }));
    EXPECT_EQ(updated, 1);
    SqlRows rows = runTask(m_db->query(u"SELECT size FROM item WHERE _id = ?"_s, { u"a"_s }));
    EXPECT_EQ(rows.first().integer(u"size"), 10);

    EXPECT_EQ(runTask(m_db->remove(u"item"_s, SqlCondition { u"_id = ?"_s, { u"b"_s } })), 1);
    EXPECT_EQ(runTask(m_db->rawDelete(u"DELETE FROM item WHERE size > ?"_s, { 5 })), 1);
    EXPECT_EQ(count(), 0);
}

// Five columns with one value must be refused. The batch refuses while it is being filled, so the
// mistake surfaces at the call that made it and not at the commit.
TEST_F(DatabaseFile, HelpersRejectColumnValueMismatch)
{
    EXPECT_THROW(runTask(m_db->insert(u"item"_s, itemColumns, { u"a"_s })), DatabaseError);
    DatabaseBatch batch;
    EXPECT_THROW(batch.insertOrReplace(u"item"_s, itemColumns, { u"a"_s }), DatabaseError);
}

TEST_F(DatabaseFile, ErrorOnTheWorkerIsRethrownInTheAwaitingCoroutine)
{
    QThread* callerThread = QThread::currentThread();
    // The outcome travels back as a string: the error text, "wrong thread", or empty when nothing
    // was thrown. The last two do not contain the table name, so the check below fails for either.
    // The lambda captures nothing and takes what it needs as parameters, which the coroutine frame
    // keeps.
    auto task = [](LibraryDatabase& db, QThread* caller) -> QCoro::Task<QString> {
        try {
            co_await db.execute(u"INSERT INTO missing_table VALUES (1)"_s);
        } catch (const DatabaseError& error) {
            // Resumed on the caller's thread, not on the database thread.
            if (QThread::currentThread() != caller)
                co_return u"wrong thread"_s;
            co_return error.message();
        }
        co_return u""_s;
    };
    const QString message = runTask(task(*m_db, callerThread));
    EXPECT_TRUE(message.contains(u"missing_table"_s)) << message.toStdString();
}

TEST_F(DatabaseFile, RunExecutesOnTheDatabaseThreadAndReturnsItsValue)
{
    QThread* callerThread = QThread::currentThread();
    const bool elsewhere
        = runTask(m_db->run([callerThread](SqliteDatabase&) { return QThread::currentThread() != callerThread; }));
    EXPECT_TRUE(elsewhere);
    // A unique_ptr cannot be copied, so this compiles and passes only if the result is moved all
    // the way from the database thread to the caller.
    const auto moved = runTask(m_db->run([](SqliteDatabase&) { return std::make_unique<int>(5); }));
    EXPECT_EQ(*moved, 5);
}

TEST_F(DatabaseFile, CallsRunInTheOrderTheyWereMade)
{
    // All fifty calls are made before the first is awaited. They write the same key, so each
    // replaces the row before it and the survivor shows which ran last: i = 49.
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 50; ++i)
        tasks.push_back(m_db->insert(u"item"_s, itemColumns, { u"k"_s, QString::number(i), i, 0.0, QVariant() }));
    for (auto& task : tasks)
        runTask(std::move(task));
    const SqlRows rows = runTask(m_db->query(u"SELECT size FROM item"_s));
    EXPECT_EQ(rows.first().integer(u"size"), 49);
}

TEST_F(DatabaseFile, PageCacheGoesBackOnceNoCallCameForAWhile)
{
    DatabaseBatch batch;
    // 4000 names of 1000 characters come to about 4 MB of text, enough to lift the page cache over
    // the 2 MiB floor asserted below.
    const QString name(1000, u'n');
    for (int i = 0; i < 4000; ++i)
        batch.insertOrReplace(u"item"_s, itemColumns, { QString::number(i), name, i, 0.0, QVariant() });
    runTask(m_db->commit(std::move(batch)));
    EXPECT_EQ(count(), 4000);
    const int afterReading = cacheBytes();
    ASSERT_GT(afterReading, 2 * 1024 * 1024);
    // The 30 seconds are an upper limit, since the wait ends as soon as the cache is under an
    // eighth of its earlier size.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cacheBytes() < afterReading / 8; }, 30000)) << cacheBytes();
    // The file is read again as before.
    EXPECT_EQ(count(), 4000);
}

// Sizes run from 0 to 999. The update reaches the ten rows 0 to 9, and the removal takes the ten
// rows 990 to 999, leaving 990.
TEST_F(DatabaseFile, BatchCommitsAllRowsInOneTransaction)
{
    DatabaseBatch batch;
    for (int i = 0; i < 1000; ++i)
        batch.insertOrReplace(u"item"_s, itemColumns, { QString::number(i), u"n"_s, i, 0.0, QVariant() });
    batch.update(u"item"_s, { u"name"_s }, { u"changed"_s }, SqlCondition { u"size < ?"_s, { 10 } });
    batch.remove(u"item"_s, SqlCondition { u"size >= ?"_s, { 990 } });
    // size() counts queued statements, not affected rows: 1000 inserts, one update and one
    // removal.
    EXPECT_EQ(batch.size(), 1002);

    runTask(m_db->commit(std::move(batch)));
    EXPECT_EQ(count(), 990);
    const SqlRows changed = runTask(m_db->query(u"SELECT count(*) AS n FROM item WHERE name = ?"_s, { u"changed"_s }));
    EXPECT_EQ(changed.first().integer(u"n"), 10);
}

// When the third statement fails, the insert of 'new' and the removal of 'kept' have already run,
// so both must be undone. Keeping the partial work would leave only 'new', and carrying on past
// the error would empty the table.
TEST_F(DatabaseFile, FailingBatchLeavesNothingBehind)
{
    runTask(m_db->insert(u"item"_s, itemColumns, { u"kept"_s, u"n"_s, 1, 0.0, QVariant() }));
    DatabaseBatch batch;
    batch.insertOrReplace(u"item"_s, itemColumns, { u"new"_s, u"n"_s, 2, 0.0, QVariant() });
    batch.remove(u"item"_s, SqlCondition { u"_id = ?"_s, { u"kept"_s } });
    // NOT NULL violation half-way.
    batch.insertOrReplace(u"item"_s, itemColumns, { u"bad"_s, QVariant(), 3, 0.0, QVariant() });
    batch.execute(u"DELETE FROM item"_s);
    EXPECT_THROW(runTask(m_db->commit(std::move(batch))), DatabaseError);

    const SqlRows rows = runTask(m_db->query(u"SELECT _id FROM item"_s));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text(u"_id"), u"kept"_s);
    // The connection is usable afterwards, outside any transaction.
    EXPECT_FALSE(runTask(m_db->run([](SqliteDatabase& db) { return db.inTransaction(); })));
}

// Leaving a scope without commit() undoes its work. 2 goes with the inner scope, 4 with the last
// outer one, and 1 and 3 stay.
TEST(SqliteTransactionScope, RollsBackUnlessCommittedAndNestsAsSavepoint)
{
    auto db = SqliteDatabase::openInMemory();
    db->executeScript(u"CREATE TABLE t (v INTEGER)"_s);
    {
        SqliteTransaction outer(*db);
        db->execute(u"INSERT INTO t VALUES (1)"_s);
        {
            // Its rollback at the closing brace must reach back only to this point, so the 1
            // written by the outer scope is kept.
            SqliteTransaction inner(*db);
            db->execute(u"INSERT INTO t VALUES (2)"_s);
        }
        {
            SqliteTransaction inner(*db);
            db->execute(u"INSERT INTO t VALUES (3)"_s);
            // This only releases 3 into the outer transaction. It becomes permanent with
            // outer.commit().
            inner.commit();
        }
        outer.commit();
    }
    {
        SqliteTransaction dropped(*db);
        db->execute(u"INSERT INTO t VALUES (4)"_s);
    }
    const SqlRows rows = db->query(u"SELECT group_concat(v) AS vs FROM (SELECT v FROM t ORDER BY v)"_s);
    EXPECT_EQ(rows.first().text(u"vs"), u"1,3"_s);
    EXPECT_FALSE(db->inTransaction());
}

TEST(LibraryDatabaseHandle, CallsWithoutConnectionFailCleanly)
{
    // Constructing the handle on a null connection is allowed. The error comes with the call,
    // through the awaited task.
    LibraryDatabase db(nullptr);
    EXPECT_THROW(runTask(db.query(u"SELECT 1"_s)), DatabaseError);
}

TEST(LibraryDatabaseHandle, CallsQueuedBeforeTheHandleGoesStillRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"drain.db"_s);
    auto db = std::make_unique<LibraryDatabase>(SqliteDatabase::open(path));
    auto slow = db->run([](SqliteDatabase& sql) {
        // The sleep keeps the database thread busy, so the insert is still waiting in the queue
        // when the handle is destroyed. The insert also needs the table made here, so it depends
        // on the order of the two calls.
        QThread::msleep(100);
        sql.executeScript(u"CREATE TABLE t (v INTEGER)"_s);
        return 1;
    });
    auto write = db->execute(u"INSERT INTO t VALUES (?)"_s, { 7 });
    // Both tasks outlive the handle and are awaited only afterwards, so their results must not
    // depend on it.
    db.reset();
    EXPECT_EQ(runTask(std::move(slow)), 1);
    runTask(std::move(write));
    // A new connection reads the file, which proves that the row reached the database and not just
    // that the task finished.
    EXPECT_EQ(SqliteDatabase::open(path)->query(u"SELECT v FROM t"_s).first().at(0).toInt(), 7);
}

// A batch keeps its rows in its own compact form; what lands in the file must
// be what the direct binding stores.
TEST_F(DatabaseFile, BatchStoresEachValueKindLikeADirectBind)
{
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    // The labels serve as primary keys below, so they must be unique: a repeated one would replace
    // the earlier row.
    const std::vector<BindCase> cases {
        { "true", QVariant(true), "integer", QVariant(qint64(1)) },
        { "negative int64", QVariant(-(qint64(1) << 40)), "integer", QVariant(-(qint64(1) << 40)) },
        { "double", QVariant(-6.5), "real", QVariant(-6.5) },
        { "text", QVariant(u"晴天 / 𝄞 x"_s), "text", QVariant(u"晴天 / 𝄞 x"_s) },
        { "null QString is empty text", QVariant(QString()), "text", QVariant(u""_s) },
        { "blob", QVariant(QByteArray("\x00\x01", 2)), "blob", QVariant(QByteArray("\x00\x01", 2)) },
        { "empty blob stays blob", QVariant(QByteArray()), "blob", QVariant(QByteArray("")) },
        { "invalid is NULL", QVariant(), "null", QVariant() },
        { "datetime is ISO text", QVariant(when), "text", QVariant(u"2024-05-06T07:08:09.010Z"_s) },
    };
    // Column v is declared without a type, so SQLite applies no conversion and typeof() reports
    // the type the batch really bound.
    runTask(m_db->execute(u"CREATE TABLE kinds (k TEXT PRIMARY KEY, v)"_s));
    DatabaseBatch batch;
    for (const BindCase& c : cases)
        batch.insertOrReplace(u"kinds"_s, { u"k"_s, u"v"_s }, { QString::fromLatin1(c.label), c.bound });
    runTask(m_db->commit(std::move(batch)));
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.label);
        const SqlRows rows = runTask(
            m_db->query(u"SELECT v, typeof(v) AS t FROM kinds WHERE k = ?"_s, { QString::fromLatin1(c.label) }));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().text(u"t"), QString::fromLatin1(c.sqliteType));
        EXPECT_EQ(rows.first().value(u"v"), c.readBack);
        EXPECT_EQ(rows.first().value(u"v").typeId(), c.readBack.typeId());
    }
}

TEST_F(DatabaseFile, BatchRowsLargerThanItsBlocksArriveWhole)
{
    // Values of several megabytes and many rows force new blocks mid-row.
    const QString big = QString(3 * 1024 * 1024, u'x') + u"晴"_s;
    // The byte count is explicit in the constructor, and the whole array is compared later, so a
    // lost or shifted piece at a block boundary shows up.
    const QByteArray bytes(2 * 1024 * 1024 + 3, '\x7f');
    DatabaseBatch batch;
    for (int i = 0; i < 3000; ++i)
        batch.insertOrReplace(u"item"_s, itemColumns, { QString::number(i), QString(300, u'n'), i, 0.5, QVariant() });
    batch.insertOrReplace(u"item"_s, itemColumns, { u"big"_s, big, 1, 0.0, bytes });
    runTask(m_db->commit(std::move(batch)));
    EXPECT_EQ(count(), 3001);
    const SqlRows rows = runTask(m_db->query(u"SELECT name, data FROM item WHERE _id = 'big'"_s));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text(u"name"), big);
    EXPECT_EQ(rows.first().value(u"data").toByteArray(), bytes);
    // This is the last small row queued before the large one, so it shows that the neighbour's
    // size did not damage it.
    const SqlRows last = runTask(m_db->query(u"SELECT name, size FROM item WHERE _id = '2999'"_s));
    EXPECT_EQ(last.first().text(u"name"), QString(300, u'n'));
    EXPECT_EQ(last.first().integer(u"size"), 2999);
}

TEST_F(DatabaseFile, BatchRunsAlternatingStatementsInTheirOrder)
{
    // Each update must see the insert queued just before it.
    DatabaseBatch batch;
    // Replacing 'k' sets its score back to 0, the update then makes it equal to i, and the third
    // statement stores a copy under 'sum' plus i. The end is size 19, score 19 and 20 copies
    // beside 'k', 21 rows in all. Were equal statements grouped together, the score would grow to
    // 20 times 19 = 380 and only 'sum19' would be copied.
    for (int i = 0; i < 20; ++i) {
        batch.insertOrReplace(u"item"_s, itemColumns, { u"k"_s, u"n"_s, i, 0.0, QVariant() });
        batch.execute(u"UPDATE item SET score = score + size WHERE _id = 'k'"_s);
        batch.execute(
            u"INSERT OR REPLACE INTO item (_id, name, size) SELECT 'sum' || size, name, size FROM item WHERE _id = 'k'"_s);
    }
    EXPECT_EQ(batch.size(), 60);
    runTask(m_db->commit(std::move(batch)));
    const SqlRows rows = runTask(m_db->query(u"SELECT size, score FROM item WHERE _id = 'k'"_s));
    EXPECT_EQ(rows.first().integer(u"size"), 19);
    EXPECT_EQ(rows.first().real(u"score"), 19.0);
    EXPECT_EQ(count(), 21);
}

TEST_F(DatabaseFile, CopiedBatchIsIndependentOfItsOriginal)
{
    DatabaseBatch original;
    original.insertOrReplace(u"item"_s, itemColumns, { u"a"_s, u"first"_s, 1, 0.0, QVariant() });
    // The copy is taken with one row inside, and both sides then grow separately. Shared storage
    // would let 'b' or 'c' turn up in the wrong batch.
    DatabaseBatch copy = original;
    copy.insertOrReplace(u"item"_s, itemColumns, { u"b"_s, u"only in the copy"_s, 2, 0.0, QVariant() });
    original.insertOrReplace(u"item"_s, itemColumns, { u"c"_s, u"only in the original"_s, 3, 0.0, QVariant() });
    DatabaseBatch moved = std::move(copy);
    // A moved-from batch starts over empty.
    copy.insertOrReplace(u"item"_s, itemColumns, { u"d"_s, u"refilled"_s, 4, 0.0, QVariant() });
    EXPECT_EQ(original.size(), 2);
    EXPECT_EQ(moved.size(), 2);

    // `moved` holds a and b, so b is the second row. `original` then writes a again, which
    // replaces it, and adds c, while the refilled `copy` adds d: four rows in id order.
    runTask(m_db->commit(moved));
    SqlRows rows = runTask(m_db->query(u"SELECT _id, name FROM item ORDER BY _id"_s));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].text(u"name"), u"only in the copy"_s);
    runTask(m_db->commit(original));
    runTask(m_db->commit(copy));
    rows = runTask(m_db->query(u"SELECT _id, name FROM item ORDER BY _id"_s));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].text(u"name"), u"first"_s);
    EXPECT_EQ(rows[2].text(u"name"), u"only in the original"_s);
    EXPECT_EQ(rows[3].text(u"name"), u"refilled"_s);
}

TEST_F(DatabaseFile, BatchWithWrongArgumentCountFailsAndLeavesNothing)
{
    DatabaseBatch batch;
    batch.insertOrReplace(u"item"_s, itemColumns, { u"a"_s, u"n"_s, 1, 0.0, QVariant() });
    // Raw SQL with one argument too few is accepted here and fails only at the commit. By then the
    // insert before it has run and must be rolled back.
    batch.execute(u"UPDATE item SET size = ? WHERE _id = ?"_s, { 5 });
    EXPECT_THROW(runTask(m_db->commit(std::move(batch))), DatabaseError);
    EXPECT_EQ(count(), 0);
}

TEST_F(DatabaseFile, CommitsDoNotWaitForTheDiskInWriteAheadLogMode)
{
    // NORMAL is safe with the log (a power cut may lose the last commits, never the file).
    const SqlRows rows = runTask(m_db->query(u"PRAGMA synchronous"_s));
    // SQLite reports the NORMAL level as 1.
    EXPECT_EQ(rows.first().integer(u"synchronous"), 1);
}

// A remembered list must never outlive a change of the file, whichever way the
// change came: rows of this connection, a commit of another one, the schema.
TEST(RememberedRowIds, AnyChangeOfTheFileForgetsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"test.db"_s);
    struct Change
    {
        const char* label;
        // Receives both connections to the same file, and each case changes it through just one of
        // them. `own` is the one that remembers the list.
        std::function<void(SqliteDatabase& own, SqliteDatabase& other)> apply;
    };
    const std::vector<Change> changes {
        { "a row inserted here",
            [](SqliteDatabase& own, SqliteDatabase&) {
                own.execute(u"INSERT INTO item (_id, name) VALUES ('z', 'z')"_s);
            } },
        { "a row updated here to the same value",
            [](SqliteDatabase& own, SqliteDatabase&) {
                // SQLite counts a matched row as changed even if its value stays the same, so the
                // list must be forgotten here too.
                own.execute(u"UPDATE item SET name = name WHERE _id = 'a'"_s);
            } },
        { "a row deleted by another connection",
            [](SqliteDatabase&, SqliteDatabase& other) { other.execute(u"DELETE FROM item WHERE _id = 'a'"_s); } },
        { "the table dropped and made again",
            [](SqliteDatabase& own, SqliteDatabase&) {
                own.executeScript(u"DROP TABLE item; CREATE TABLE item (_id TEXT PRIMARY KEY, name TEXT NOT NULL)"_s);
            } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.label);
        QFile::remove(path);
        // The log and shared-memory files belong to the database of the previous case and must not
        // be paired with the new one. On the first round there is nothing to remove, and the
        // failed removals are harmless.
        QFile::remove(path + u"-wal"_s);
        QFile::remove(path + u"-shm"_s);
        auto own = SqliteDatabase::open(path);
        own->executeScript(u"CREATE TABLE item (_id TEXT PRIMARY KEY, name TEXT NOT NULL);"
                           "INSERT INTO item VALUES ('a', 'a'), ('b', 'b')"_s);
        auto other = SqliteDatabase::open(path);
        const QString key = u"items"_s;
        // A key that was never stored answers with null, which is distinct from a remembered empty
        // list.
        EXPECT_EQ(own->rememberedRowIds(key), nullptr);
        own->rememberRowIds(
            key, std::make_shared<const QList<qint64>>(own->queryIntegers(u"SELECT rowid FROM item"_s)));
        const auto kept = own->rememberedRowIds(key);
        ASSERT_NE(kept, nullptr);
        // Rows inserted into a new table are numbered from 1, so 'a' and 'b' have row ids 1 and 2.
        EXPECT_EQ(*kept, (QList<qint64> { 1, 2 }));
        EXPECT_EQ(own->rememberedRowIds(u"another query"_s), nullptr);
        change.apply(*own, *other);
        EXPECT_EQ(own->rememberedRowIds(key), nullptr);
    }
}

TEST(RememberedRowIds, NothingIsKeptOrAnsweredInsideATransaction)
{
    auto db = SqliteDatabase::openInMemory();
    db->executeScript(u"CREATE TABLE item (_id TEXT PRIMARY KEY); INSERT INTO item VALUES ('a')"_s);
    db->executeScript(u"BEGIN"_s);
    db->execute(u"INSERT INTO item VALUES ('b')"_s);
    EXPECT_EQ(db->rememberedRowIds(u"k"_s), nullptr);
    // The list read here includes the uncommitted 'b'. Storing it must have no effect, or it would
    // name a row that the rollback removes.
    db->rememberRowIds(u"k"_s, std::make_shared<const QList<qint64>>(db->queryIntegers(u"SELECT rowid FROM item"_s)));
    // Rolled back, the uncommitted row is gone while the change count stays.
    db->executeScript(u"ROLLBACK"_s);
    EXPECT_EQ(db->rememberedRowIds(u"k"_s), nullptr);
}

// holds_any_id answers as the two text searches per id it replaces, on every
// pair of stored lists and asked ids: whole values only, NULL lists, ids with
// a slash (which span values), wildcard characters, Chinese and long lists.
TEST_F(DatabaseFile, HoldsAnyIdAnswersAsTheTextSearchesPerId)
{
    // The near misses matter most. For "ar1" only the first pair matches: "/ar10/" is longer,
    // "/ar1" and "ar1/" each lack a slash, "/ar1 /" has a space, and "/AR1/" differs in case.
    const QList<std::pair<QVariant, QVariant>> stored {
        { u"/ar1/"_s, u"/ar1/"_s },
        { u"/ar10/"_s, QVariant() },
        { u"/ar2/ar3/"_s, u"/ar9/"_s },
        { u"/a/b/"_s, u"/c/"_s },
        { u"/x%/_y/"_s, QVariant() },
        { u"/周杰伦/歌手/"_s, u"/群星/"_s },
        { u"ar1"_s, u"//"_s },
        { u"/ar1"_s, u"ar1/"_s },
        { u"/"_s, u""_s },
        { QVariant(), QVariant() },
        { u"/ar4/ar4/ar5/ar6/ar7/ar8/ar1 /"_s, u"/AR1/"_s },
    };
    auto connection = SqliteDatabase::open(m_dir.filePath(u"lists.db"_s));
    connection->executeScript(u"CREATE TABLE song (artist_id TEXT, album_artist_id TEXT)"_s);
    // Rows go in one by one, so a row id is the pair's position in the list above, counted from 1.
    for (const auto& [first, second] : stored)
        connection->execute(u"INSERT INTO song VALUES (?, ?)"_s, { first, second });
    // "a/b" is found because one column contains "/a/b/", while "b/c" is not, since b and c stand
    // in different columns and must not be joined.
    const QList<QStringList> asked {
        { u"ar1"_s },
        { u"ar10"_s, u"ar3"_s },
        { u"ar"_s, u"r1"_s, u"1"_s },
        { u"a/b"_s },
        { u"b/c"_s },
        { u"x%"_s, u"_y"_s },
        { u"%"_s },
        { u"周杰伦"_s },
        { u"群星"_s, u"歌"_s },
        { u"ar1 "_s, u"ar9"_s },
        { u"ar4"_s, u"ar5"_s, u"ar6"_s, u"ar7"_s, u"ar8"_s, u"zz"_s, u"\"q\""_s, u"\\"_s },
        { u"nobody"_s },
    };
    for (const QStringList& ids : asked) {
        QString searches;
        SqlArgs args;
        for (const QString& id : ids) {
            if (!searches.isEmpty())
                searches += u" OR "_s;
            // Each id is searched in both columns and so needs its argument twice. For "ar10" and
            // "ar3" that makes four placeholders, and rows 2 and 3 match. A NULL column makes its
            // own comparison NULL, which does not stop the other column from matching.
            searches += u"instr(artist_id, ?) > 0 OR instr(album_artist_id, ?) > 0"_s;
            args << u'/' + id + u'/' << u'/' + id + u'/';
        }
        const QList<qint64> expected
            = connection->queryIntegers(u"SELECT rowid FROM song WHERE "_s + searches + u" ORDER BY rowid"_s, args);
        // All ids travel in a single argument, so this SQL text stays the same however many are
        // asked for.
        const QList<qint64> found = connection->queryIntegers(
            u"SELECT rowid FROM song WHERE holds_any_id(artist_id, album_artist_id, ?) ORDER BY rowid"_s,
            { idListArgument(ids) });
        EXPECT_EQ(found, expected) << ids.join(u", "_s).toStdString();
        // Two empty results would agree without proving anything, so the list starting with "ar1"
        // is required to find a row.
        EXPECT_FALSE(expected.isEmpty() && ids.first() == u"ar1"_s);
    }
}
