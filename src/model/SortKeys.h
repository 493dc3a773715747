#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Sort keys of list entries: pinyin initials for Chinese characters, every other
// character kept, all in lower case. Song titles also left-pad every run of
// decimal digits to 10, so that "Track 2" orders before "Track 10".

// Every run of decimal digits shorter than 10 left-padded with "0" to 10.
QString songSortKey(QStringView text);
// The sort key of a song title: padded digit runs, pinyin initials, lower case.
QString titleSortKey(QStringView title);
// The sort key of a name (album, artist, genre): pinyin initials, lower case.
QString nameSortKey(QStringView name);
// The names joined with no separator, as one sort key.
QString namesSortKey(const QStringList& names);
