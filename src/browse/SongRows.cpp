/*
 * Reduces library songs to the small records a list keeps, and works out the texts, marks and
 * tones its rows show. listedSong makes the record, optionally passing repeated texts through a
 * SharedTexts pool, and the other functions derive their results from that record alone. Apart
 * from the pool, nothing here keeps state.
 */
#include "browse/SongRows.h"

#include "core/Texts.h"
#include "playback/AudioInfo.h"
#include "shell/Formatting.h"

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

SongRowOptions songRowOptions(const QString& sourceType, bool smartPlaylist)
{
    SongRowOptions options;
    options.albumMode = sourceType == u"album"_s;
    options.localMusic = sourceType == u"local_music"_s;
    options.showStarMark = sourceType != u"starred_music"_s;
    // Both conditions count: a smart playlist has the same source type but does not let songs be
    // removed.
    options.removable = sourceType == u"song_list"_s && !smartPlaylist;
    return options;
}

QString formatCompactCount(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    // Rounded to the nearest tenth, halves up: 1,999 is 2.0k, 999,999 is 1000.0k.
    const auto tenths = [count](qint64 unit) {
        // Whole-number arithmetic in tenths of the unit. For 1,250 and unit 1,000: 1,250 / 100 is
        // 12, the remainder 50 reaches 1,000 / 20, so n is 13 and the text is "1.3".
        const qint64 n = count / (unit / 10) + (count % (unit / 10) >= unit / 20 ? 1 : 0);
        return QString::number(n / 10) + u'.' + QString::number(n % 10);
    };
    // The unit follows from the unrounded count, which is why a count just below a million keeps
    // "k".
    if (count < 1000000)
        return tenths(1000) + u'k';
    return tenths(1000000) + u'm';
}

QString SharedTexts::share(const QString& text)
{
    if (text.isEmpty())
        return {};
    const auto known = m_texts.constFind(text);
    if (known != m_texts.cend())
        return *known;
    // Returns the pool's own copy. QString shares its data between copies, so rows with equal
    // texts use one buffer.
    return *m_texts.insert(text);
}

ListedSong listedSong(const LibrarySong& song, SharedTexts* texts)
{
    // Without a pool the text is passed through unchanged.
    const auto share = [texts](const QString& text) { return texts ? texts->share(text) : text; };
    ListedSong listed;
    listed.rowId = song.rowId;
    listed.id = song.id;
    listed.title = song.title;
    listed.artists = share(song.artists.join(u'/'));
    listed.album = share(song.album);
    listed.suffix = share(song.suffix.value_or(QString()));
    listed.localFileExtension = share(song.localFileExtension.value_or(QString()));
    listed.audioSuffix = share(audioSuffixOf(song.path, song.suffix));
    // localInfo records that local data came at all, which the two optional fields cannot tell
    // when they are empty.
    if (song.localSongInfo) {
        listed.localInfo = true;
        listed.cachedFilePath = song.localSongInfo->cachedFilePath;
        listed.fileSize = song.localSongInfo->fileSize;
    }
    listed.size = song.size;
    listed.duration = song.duration;
    listed.bitRate = song.bitRate;
    listed.playCount = song.playCount;
    // A missing, zero or negative track number becomes 1, while a missing disc number becomes 0.
    listed.track = std::max(1, song.track.value_or(1));
    listed.discNumber = song.discNumber.value_or(0);
    listed.starred = song.starred.has_value();
    return listed;
}

QString songRowSubtitle(const ListedSong& song)
{
    // With one part empty the other is returned without the separator; with both empty the result
    // is empty.
    if (song.artists.isEmpty() || song.album.isEmpty())
        return song.artists.isEmpty() ? song.album : song.artists;
    return song.artists + u" - "_s + song.album;
}

bool songHasUnknownDuration(const ListedSong& song)
{
    return song.size < 1 && song.duration < 1;
}

QString songRowLabels(const ListedSong& song, bool localMusic)
{
    if (songHasUnknownDuration(song))
        return QCoreApplication::translate("SongRows", "Unknown Duration");
    QStringList labels;
    // The suffix decides whether an extension appears; the local extension then replaces it.
    // Suffix "flac" with local extension "mp3" shows "mp3", but an empty suffix shows neither.
    if (!song.suffix.isEmpty())
        labels.append(song.localFileExtension.isEmpty() ? song.suffix : song.localFileExtension);
    if (!localMusic && song.bitRate > 0)
        labels.append(QString::number(song.bitRate) + u'K');
    if (song.fileSize)
        labels.append(formatByteSize(*song.fileSize));
    return labels.join(u' ');
}

bool songRowCachedMark(const ListedSong& song)
{
    return song.cachedFilePath && !song.cachedFilePath->isEmpty();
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
        // Leaves the switch for the final return, which also catches a value outside the enum.
        break;
    }
    return u"normal"_s;
}

RowTone songTitleTone(bool current, bool available)
{
    // The current song keeps its accent even when it is unavailable.
    if (current)
        return RowTone::accent;
    return available ? RowTone::normal : RowTone::dimmed;
}

RowTone songNumberTone(const ListedSong& song, bool current)
{
    if (current)
        return RowTone::accent;
    // A song that has not been played yet counts as fresh.
    return song.playCount < 1 ? RowTone::fresh : RowTone::normal;
}
