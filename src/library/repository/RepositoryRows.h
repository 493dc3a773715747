#pragma once

#include "core/Log.h"
#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/RepositoryRule.h"
#include "model/EntityReaders.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <type_traits>

// Outside values are bound, never spliced into the text. Plain functions, so
// that the argument list is built outside the awaiting coroutine's expression.
template<class... Values>
QCoro::Task<SqlRows> queryRows(LibraryDatabase& database, QString sql, const Values&... values)
{
    return database.query(std::move(sql), SqlArgs { QVariant(values)... });
}

template<class... Values> QCoro::Task<int> deleteRows(LibraryDatabase& database, QString sql, const Values&... values)
{
    return database.rawDelete(std::move(sql), SqlArgs { QVariant(values)... });
}

// A row that cannot be read (a faulty build, an edit by hand) stays in the file
// and out of the list, so that one bad row does not hide the others.
template<class Read>
auto readEachRow(const SqlRows& rows, Read read) -> QList<std::invoke_result_t<Read, const SqlRow&>>
{
    QList<std::invoke_result_t<Read, const SqlRow&>> items;
    items.reserve(rows.size());
    for (const SqlRow& row : rows) {
        try {
            items.append(read(row));
        } catch (const EntityReadError& error) {
            logWarning(QStringLiteral("skipping an unreadable row: ") + error.message());
        }
    }
    return items;
}
