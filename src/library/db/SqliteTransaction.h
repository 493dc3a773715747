#pragma once

class SqliteDatabase;

// Rolls back unless committed. Inside an open transaction it becomes a
// savepoint, so that a batch applied within the open transaction still
// commits or fails with it.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();
    void rollback();

private:
    SqliteDatabase& m_db;
    bool m_nested = false;
    bool m_done = false;
};
