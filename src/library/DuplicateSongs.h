#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

class LibraryDatabase;

// What makes two titles the same piece: the title without its bracketed notes
// ("(Live)", "（Remastered 2009）", ASCII and full-width brackets mixed), without
// any white space, in lower case.
QString duplicateSongKey(const QString& title);

// Of these artists of one library (item ids), those with at least two songs of
// the same key, as artist or album artist. One read of the library for the
// whole list, however many artists it names.
QCoro::Task<QSet<QString>> findArtistsWithDuplicateSongs(
    LibraryDatabase& database, QString serverId, QString sectionId, QStringList artistIds);
