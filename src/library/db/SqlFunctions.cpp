#include "library/db/SqlFunctions.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>

#include <sqlite3.h>

#include <memory>
#include <string_view>

namespace {

struct WantedIds
{
    // Ids without a "/": a value between two slashes of the text.
    QSet<QByteArray> values;
    // Ids with one, which span several values: searched as "/id/".
    QList<QByteArray> marks;
};

WantedIds* parseWantedIds(sqlite3_value* argument)
{
    auto* wanted = new WantedIds;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argument));
    if (!text)
        return wanted;
    const QJsonArray ids = QJsonDocument::fromJson(QByteArray(text, sqlite3_value_bytes(argument))).array();
    for (const QJsonValue& id : ids) {
        const QByteArray utf8 = id.toString().toUtf8();
        if (utf8.isEmpty())
            continue;
        if (utf8.contains('/'))
            wanted->marks.append('/' + utf8 + '/');
        else
            wanted->values.insert(utf8);
    }
    return wanted;
}

bool textHoldsAny(sqlite3_value* value, const WantedIds& wanted)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!data)
        return false;
    const std::string_view text(data, size_t(sqlite3_value_bytes(value)));
    for (const QByteArray& mark : wanted.marks) {
        if (text.find(std::string_view(mark.constData(), size_t(mark.size()))) != std::string_view::npos)
            return true;
    }
    if (wanted.values.isEmpty())
        return false;
    // "/x/" is in the text exactly when x, free of slashes, lies between two
    // slashes that follow each other.
    size_t slash = text.find('/');
    while (slash != std::string_view::npos) {
        const size_t next = text.find('/', slash + 1);
        if (next == std::string_view::npos)
            break;
        if (next > slash + 1
            && wanted.values.contains(QByteArray::fromRawData(data + slash + 1, qsizetype(next - slash - 1))))
            return true;
        slash = next;
    }
    return false;
}

void holdsAnyId(sqlite3_context* context, int, sqlite3_value** arguments)
{
    auto* wanted = static_cast<WantedIds*>(sqlite3_get_auxdata(context, 2));
    std::unique_ptr<WantedIds> uncached;
    if (!wanted) {
        wanted = parseWantedIds(arguments[2]);
        // SQLite keeps it for the next rows while the argument stays the same;
        // otherwise it deletes it at once, and this call uses its own copy.
        sqlite3_set_auxdata(context, 2, wanted, [](void* kept) { delete static_cast<WantedIds*>(kept); });
        if (sqlite3_get_auxdata(context, 2) != wanted) {
            uncached.reset(parseWantedIds(arguments[2]));
            wanted = uncached.get();
        }
    }
    sqlite3_result_int(context, textHoldsAny(arguments[0], *wanted) || textHoldsAny(arguments[1], *wanted) ? 1 : 0);
}

} // namespace

void addLibrarySqlFunctions(sqlite3* db)
{
    sqlite3_create_function_v2(db, "holds_any_id", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
        holdsAnyId, nullptr, nullptr, nullptr);
}

QString idListArgument(const QStringList& ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}
