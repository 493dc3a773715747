#include "library/DuplicateSongs.h"

#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString duplicateSongKey(const QString& title)
{
    static const QRegularExpression brackets(u"[(（].*?[)）]"_s);
    static const QRegularExpression spaces(u"\\s"_s);
    QString key = title;
    key.remove(brackets);
    key.remove(spaces);
    return key.toLower();
}

QCoro::Task<QSet<QString>> findArtistsWithDuplicateSongs(
    LibraryDatabase& database, QString serverId, QString sectionId, QStringList artistIds)
{
    artistIds.removeAll(QString());
    artistIds.removeDuplicates();
    if (artistIds.isEmpty())
        co_return {};
    QString sql = u"SELECT title, artist_id, album_artist_id FROM song WHERE server_id = ? AND section_id = ? AND ("_s;
    SqlArgs args { serverId, sectionId };
    for (int i = 0; i < artistIds.size(); ++i) {
        const QString pattern = u"%/"_s + escapeLikePattern(artistIds.at(i)) + u"/%"_s;
        if (i > 0)
            sql += u" OR "_s;
        sql += u"artist_id LIKE ? ESCAPE '\\' OR album_artist_id LIKE ? ESCAPE '\\'"_s;
        args << pattern << pattern;
    }
    sql += u')';
    const SqlRows rows = co_await database.query(std::move(sql), std::move(args));
    const QSet<QString> wanted(artistIds.cbegin(), artistIds.cend());
    QHash<QString, QSet<QString>> keys;
    QSet<QString> found;
    for (const SqlRow& row : rows) {
        const QString key = duplicateSongKey(row.text(u"title"));
        QStringList ids = parseMultiValue(row.value(u"artist_id"));
        ids += parseMultiValue(row.value(u"album_artist_id"));
        ids.removeDuplicates();
        for (const QString& id : std::as_const(ids)) {
            if (!wanted.contains(id) || found.contains(id))
                continue;
            QSet<QString>& seen = keys[id];
            if (seen.contains(key))
                found.insert(id);
            else
                seen.insert(key);
        }
    }
    co_return found;
}
