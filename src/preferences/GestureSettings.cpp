/*
 * Stores the four switches under keys equal to their member names and reads them back the same
 * way. A new switch needs a line in both functions, or its value is lost at the next start.
 */
#include "preferences/GestureSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson GestureSettings::toJson() const
{
    return OrderedJson::object({
        { u"doubleTapBarCover"_s, doubleTapBarCover },
        { u"doubleTapBarLyric"_s, doubleTapBarLyric },
        { u"doubleTapNowPlayingList"_s, doubleTapNowPlayingList },
        { u"preferTranslationLyricBar"_s, preferTranslationLyricBar },
    });
}

GestureSettings GestureSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    // The defaults set here survive for keys the object lacks, so a text with fewer keys still
    // loads.
    GestureSettings s;
    s.doubleTapBarCover = f.boolean(u"doubleTapBarCover"_s, s.doubleTapBarCover);
    s.doubleTapBarLyric = f.boolean(u"doubleTapBarLyric"_s, s.doubleTapBarLyric);
    s.doubleTapNowPlayingList = f.boolean(u"doubleTapNowPlayingList"_s, s.doubleTapNowPlayingList);
    s.preferTranslationLyricBar = f.boolean(u"preferTranslationLyricBar"_s, s.preferTranslationLyricBar);
    return s;
}
