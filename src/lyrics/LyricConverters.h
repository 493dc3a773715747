#pragma once

#include <QJsonArray>
#include <QString>

// Server lyric answers turned into LRC text: one line per entry, in answer order,
// "[mm:ss.SSS] text" for an entry with a start offset and the bare text for one
// without. Offsets of an hour or more keep counting minutes ("[61:00.000]") so a
// line of a long recording is never moved back to the first hour.

// The "TrackEvents" list of an Emby subtitle stream ("StartPositionTicks", "Text").
QString embyLyricsToLrc(const QJsonArray &trackEvents);
// The "Lyrics" list of a Jellyfin lyrics answer ("Start", "Text").
QString jellyfinLyricsToLrc(const QJsonArray &lyrics);
// "[mm:ss.SSS]" of an offset in milliseconds; negative offsets count as 0.
QString lrcTimeTag(qint64 milliseconds);
