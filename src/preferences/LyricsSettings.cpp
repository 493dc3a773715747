/*
 * Writes and reads the one lyrics switch as a JSON object; without its key the switch keeps its
 * default, false.
 */
#include "preferences/LyricsSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson LyricsSettings::toJson() const
{
    return OrderedJson::object({ { u"ignoreShortLyrics"_s, ignoreShortLyrics } });
}

LyricsSettings LyricsSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    LyricsSettings s;
    s.ignoreShortLyrics = f.boolean(u"ignoreShortLyrics"_s, s.ignoreShortLyrics);
    return s;
}
