/*
 * Turns a library row into a play-queue entry and defines when two entries count as the same.
 * songFromDbRow copies the row, lets the row's local data override the lyric and supply the cached
 * path, and asks audioSuffixOf for the format. Equality and qHash then work on the finished entry
 * and belong together: a field may be hashed only if it is also compared, or equal entries could
 * land in different hash buckets.
 */
#include "playback/AudioInfo.h"

#include "library/LibraryRows.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString audioSuffixOf(const std::optional<QString>& path, const std::optional<QString>& rowSuffix)
{
    // The last dot counts, so "x/song.v2.flac" gives "flac". A path that ends in a dot gives an
    // empty suffix; the row's suffix is not consulted then.
    if (path && !path->isEmpty()) {
        const qsizetype dot = path->lastIndexOf(u'.');
        return dot < 0 ? *path : path->mid(dot + 1);
    }
    return rowSuffix.value_or(u"mp3"_s);
}

AudioInfo songFromDbRow(const LibrarySong& row)
{
    AudioInfo entry;
    entry.serverType = row.serverType;
    entry.serverId = row.serverId;
    entry.sectionId = row.sectionId;
    entry.id = row.rowId;
    entry.itemId = row.id;
    entry.title = row.title;
    entry.artist = row.artists.join(u'/');
    entry.artistIds = row.artistIds.join(u'/');
    entry.album = row.album;
    entry.albumId = row.albumId;
    // The row counts seconds and the entry milliseconds; the chrono conversion multiplies, so 215
    // becomes 215000.
    entry.duration = std::chrono::seconds(row.duration);
    entry.suffix = audioSuffixOf(row.path, row.suffix);
    entry.year = row.year.value_or(1970);
    entry.starred = row.starred.has_value();
    const std::optional<LocalSongInfo>& local = row.localSongInfo;
    // An empty saved lyric counts as none and falls back to the row's own.
    if (local && local->savedLyrics && !local->savedLyrics->isEmpty())
        entry.lyric = local->savedLyrics;
    else
        entry.lyric = row.lyric;
    entry.size = row.size;
    entry.path = row.path.value_or(QString());
    if (local)
        entry.cachedFilePath = local->cachedFilePath;
    entry.albumGain = row.albumGain;
    entry.trackGain = row.trackGain;
    entry.coverArtId = row.coverArtId.value_or(row.rowId);
    entry.mediaSourceId = row.mediaSourceId;
    return entry;
}

bool operator==(const AudioInfo& a, const AudioInfo& b)
{
    if (&a == &b)
        return true;
    return a.id == b.id && a.title == b.title && a.artist == b.artist && a.artistIds == b.artistIds
        && a.album == b.album && a.albumId == b.albumId && a.duration == b.duration && a.suffix == b.suffix
        && a.starred == b.starred && a.year == b.year && a.size == b.size && a.path == b.path
        && a.cachedFilePath == b.cachedFilePath && a.albumGain == b.albumGain && a.trackGain == b.trackGain
        && a.coverImage == b.coverImage && a.coverUri == b.coverUri && a.coverColors == b.coverColors
        && a.lyricOffset == b.lyricOffset;
}

// An absent cached path hashes like an empty one although equality tells them apart; that costs at
// most a collision.
size_t qHash(const AudioInfo& e, size_t seed)
{
    return seed ^ qHash(e.id) ^ qHash(e.title) ^ qHash(e.artist) ^ qHash(e.artistIds) ^ qHash(e.album)
        ^ qHash(e.albumId) ^ qHash(qint64(e.duration.count())) ^ qHash(e.suffix) ^ qHash(e.starred) ^ qHash(e.year)
        ^ qHash(e.size) ^ qHash(e.path) ^ qHash(e.cachedFilePath.value_or(QString())) ^ qHash(e.albumGain)
        ^ qHash(e.trackGain) ^ qHash(e.coverUri ? e.coverUri->toString() : QString()) ^ qHash(e.lyricOffset);
}
