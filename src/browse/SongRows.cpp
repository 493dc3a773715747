#include "browse/SongRows.h"

#include "core/Texts.h"
#include "shell/Formatting.h"

#include <QStringList>

using namespace Qt::StringLiterals;

SongRowOptions songRowOptions(const QString& sourceType, bool smartPlaylist)
{
    SongRowOptions options;
    options.albumMode = sourceType == u"album"_s;
    options.localMusic = sourceType == u"local_music"_s;
    options.showStarMark = sourceType != u"starred_music"_s;
    options.removable = sourceType == u"song_list"_s && !smartPlaylist;
    return options;
}

QString formatCompactCount(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    if (count < 1000000)
        return QString::number(count / 1000) + u'.' + QString::number(count / 100 % 10) + u'k';
    return QString::number(count / 1000000) + u'.' + QString::number(count / 100000 % 10) + u'M';
}

QString songRowSubtitle(const LibrarySong& song)
{
    const QString artists = song.artists.join(u'/');
    if (artists.isEmpty() || song.album.isEmpty())
        return artists.isEmpty() ? song.album : artists;
    return artists + u" - "_s + song.album;
}

bool songHasUnknownDuration(const LibrarySong& song)
{
    return song.size < 1 && song.duration < 1;
}

QString songRowLabels(const LibrarySong& song, bool localMusic)
{
    if (songHasUnknownDuration(song))
        return pickText(u"Unknown Duration"_s, u"未知时长"_s);
    QStringList labels;
    if (song.suffix && !song.suffix->isEmpty()) {
        const bool ownExtension = song.localFileExtension && !song.localFileExtension->isEmpty();
        labels.append(ownExtension ? *song.localFileExtension : *song.suffix);
    }
    if (!localMusic && song.bitRate > 0)
        labels.append(QString::number(song.bitRate) + u'K');
    if (song.localSongInfo && song.localSongInfo->fileSize)
        labels.append(formatByteSize(*song.localSongInfo->fileSize));
    return labels.join(u' ');
}

bool songRowCachedMark(const LibrarySong& song)
{
    return song.localSongInfo && song.localSongInfo->cachedFilePath && !song.localSongInfo->cachedFilePath->isEmpty();
}

QString rowToneName(RowTone tone)
{
    switch (tone) {
    case RowTone::accent:
        return u"accent"_s;
    case RowTone::fresh:
        return u"fresh"_s;
    case RowTone::dimmed:
        return u"dimmed"_s;
    case RowTone::normal:
        break;
    }
    return u"normal"_s;
}

RowTone songTitleTone(bool current, bool available)
{
    if (current)
        return RowTone::accent;
    return available ? RowTone::normal : RowTone::dimmed;
}

RowTone songNumberTone(const LibrarySong& song, bool current)
{
    if (current)
        return RowTone::accent;
    return song.playCount < 1 ? RowTone::fresh : RowTone::normal;
}
