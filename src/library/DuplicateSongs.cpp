/*
 * Finds artists whose songs repeat a title by reducing every title to a key and collecting the
 * keys seen for each artist. One query fetches the songs naming any wanted artist, and the
 * counting is then done in memory.
 */
#include "library/DuplicateSongs.h"

#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqlFunctions.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// "Hey You (Live)" and "hey  you" both give "heyyou". The bracket match is the shortest one, so "A
// (x) B (y)" keeps its B and gives "ab".
QString duplicateSongKey(const QString& title)
{
    static const QRegularExpression brackets(u"[(（].*?[)）]"_s);
    static const QRegularExpression spaces(u"\\s"_s);
    QString key = title;
    key.remove(brackets);
    key.remove(spaces);
    return key.toLower();
}

// The texts are taken by value because the coroutine is suspended during the query; the database
// must outlive it.
QCoro::Task<ArtistSongStats> readArtistSongStats(
    LibraryDatabase& database, QString serverId, QString sectionId, QStringList artistIds)
{
    artistIds.removeAll(QString());
    artistIds.removeDuplicates();
    if (artistIds.isEmpty())
        co_return {};
    // Each id is matched as a whole value of the artist lists; a screen of
    // rows asks for a dozen ids over every song of the library.
    const QString sql = u"SELECT title, artist_id, album_artist_id FROM song WHERE server_id = ? AND section_id = ? "
                        "AND holds_any_id(artist_id, album_artist_id, ?)"_s;
    SqlArgs args { serverId, sectionId, idListArgument(artistIds) };
    const SqlRows rows = co_await database.query(std::move(sql), std::move(args));
    const QSet<QString> wanted(artistIds.cbegin(), artistIds.cend());
    QHash<QString, QSet<QString>> keys;
    ArtistSongStats stats;
    for (const SqlRow& row : rows) {
        const QString key = duplicateSongKey(row.text(u"title"));
        QStringList ids = parseMultiValue(row.value(u"artist_id"));
        ids += parseMultiValue(row.value(u"album_artist_id"));
        // An artist named in both lists of a song counts once; otherwise the song would be its own
        // duplicate.
        ids.removeDuplicates();
        for (const QString& id : std::as_const(ids)) {
            if (!wanted.contains(id))
                continue;
            ++stats.songCounts[id];
            QSet<QString>& seen = keys[id];
            if (seen.contains(key))
                stats.withDuplicates.insert(id);
            else
                seen.insert(key);
        }
    }
    co_return stats;
}
