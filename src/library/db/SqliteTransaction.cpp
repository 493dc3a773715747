/*
 * Picks its SQL from the autocommit state found at construction, so that commit() and rollback()
 * end the same level the constructor opened, while `m_done` keeps the destructor from ending it
 * twice.
 */
#include "library/db/SqliteTransaction.h"

#include "core/Log.h"
#include "library/db/SqliteDatabase.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
const QString savepointName = u"tolvane_nested"_s;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db)
    : m_db(db)
    , m_nested(sqlite3_get_autocommit(db.handle()) == 0)
{
    m_db.executeScript(m_nested ? u"SAVEPOINT "_s + savepointName : u"BEGIN IMMEDIATE"_s);
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_done)
        return;
    try {
        rollback();
    } catch (const DatabaseError& error) {
        logError(u"rollback failed: "_s + error.message());
    }
}

void SqliteTransaction::commit()
{
    if (m_done)
        throw DatabaseError(u"transaction already ended"_s);
    m_db.executeScript(m_nested ? u"RELEASE "_s + savepointName : u"COMMIT"_s);
    m_done = true;
}

void SqliteTransaction::rollback()
{
    if (m_done)
        return;
    // Set before the SQL runs, so that the destructor does not try a failed rollback again.
    m_done = true;
    // SQLite may already have rolled back by itself after some errors.
    if (!m_nested && sqlite3_get_autocommit(m_db.handle()) != 0)
        return;
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
    if (m_nested)
        m_db.executeScript(u"ROLLBACK TO "_s + savepointName + u"; RELEASE "_s + savepointName);
    else
        m_db.executeScript(u"ROLLBACK"_s);
}
