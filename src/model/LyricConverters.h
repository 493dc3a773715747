#pragma once

#include "model/Lrc.h"
#include "model/XmlElement.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// Server lyric answers turned into LRC text: one line per entry, in answer order,
// "[mm:ss.SSS] text" for an entry with a start offset and the bare text for one
// without. Offsets of an hour or more keep counting minutes ("[61:00.000]") so a
// line of a long recording is never moved back to the first hour.

// The "TrackEvents" list of an Emby subtitle stream ("StartPositionTicks", "Text").
QString embyLyricsToLrc(const QJsonArray& trackEvents);
// The "Lyrics" list of a Jellyfin lyrics answer ("Start", "Text").
QString jellyfinLyricsToLrc(const QJsonArray& lyrics);
// The timed lines of a Plex lyric stream: "Line" elements with "startOffset" in
// milliseconds (0 when absent) and "Span" children whose "text" attributes make
// the line's text. Every line gets a time tag.
QString plexLyricsToLrc(const QList<XmlElement>& lines);
