#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class LibraryDatabase;

// What makes two titles the same piece: the title without its bracketed notes
// ("(Live)", "（Remastered 2009）", ASCII and full-width brackets mixed), without
// any white space, in lower case.
QString duplicateSongKey(const QString& title);

// What one read of the library tells of some of its artists: the number of
// songs of each (as artist or album artist), and those with at least two songs
// of the same key.
struct ArtistSongStats
{
    QHash<QString, int> songCounts;
    QSet<QString> withDuplicates;
};

// The stats of these artists of one library (item ids), in one read however
// many artists it names.
QCoro::Task<ArtistSongStats> readArtistSongStats(
    LibraryDatabase& database, QString serverId, QString sectionId, QStringList artistIds);
