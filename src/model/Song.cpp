/*
 * Gives Song its debug text, sort keys, equality and debug output. The keys are derived from
 * title, artists and album, so songSortKeys has to run again after one of these changes.
 */
#include "model/Song.h"

#include "model/EntityText.h"
#include "model/SortKeys.h"

#include <typeinfo>

QString Song::debugText() const
{
    entity_text::Builder b(QStringLiteral("Song{"), u'}');
    // The chain follows the declaration order in the header, so a new field belongs at the same
    // place in both.
    b.field(u"id", id)
        .field(u"title", title)
        .field(u"album", album)
        .field(u"artists", artists)
        .field(u"albumArtists", albumArtists)
        .field(u"discNumber", discNumber)
        .field(u"discSubtitle", discSubtitle)
        .field(u"track", track)
        .field(u"year", year)
        .field(u"coverArtId", coverArtId)
        .field(u"size", size)
        .field(u"contentType", contentType)
        .field(u"suffix", suffix)
        .field(u"starred", starred)
        .field(u"duration", duration)
        .field(u"bitRate", bitRate)
        .field(u"path", path)
        .field(u"playCount", playCount)
        .field(u"createTime", createTime)
        .field(u"albumId", albumId)
        .field(u"artistIds", artistIds)
        .field(u"albumArtistIds", albumArtistIds)
        .field(u"type", type)
        .field(u"lastPlayTime", lastPlayTime)
        .field(u"lyric", lyric)
        .field(u"rating", rating)
        .field(u"titleAlpha", titleAlpha)
        .field(u"artistAlpha", artistAlpha)
        .field(u"albumAlpha", albumAlpha)
        .field(u"removeId", removeId)
        .field(u"albumPeak", albumPeak)
        .field(u"trackPeak", trackPeak)
        .field(u"albumGain", albumGain)
        .field(u"trackGain", trackGain)
        .field(u"mediaSourceId", mediaSourceId);
    return b.finish();
}

Song& songSortKeys(Song& song)
{
    song.titleAlpha = titleSortKey(song.title);
    song.artistAlpha = namesSortKey(song.artists);
    song.albumAlpha = nameSortKey(song.album);
    // The same object is returned, not a copy, so the call can be chained.
    return song;
}

bool operator==(const Song& a, const Song& b)
{
    // typeid looks at the dynamic class, so a derived song and a plain Song with one id differ.
    // qHash uses the id alone, so equal songs have equal hashes.
    return &a == &b || (typeid(a) == typeid(b) && a.id == b.id);
}

QDebug operator<<(QDebug debug, const Song& song)
{
    // The saver restores the caller's quoting and spacing on return.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << song.debugText();
    return debug;
}
