/*
 * Converts the player settings to JSON and back under matching key names. Reading starts from a
 * default record and replaces fields one at a time, so each fallback is the member's initializer.
 * The long-audio threshold is also checked against the limits in the header before it is accepted.
 */
#include "preferences/PlayerSettings.h"

#include "core/JsonFields.h"
#include "preferences/SettingsFieldHelpers.h"

using namespace Qt::StringLiterals;

// The text colour is an unsigned 32-bit value and is widened to 64 bits before it is stored:
// opaque white, 0xFFFFFFFF, is written as 4294967295, which a signed 32-bit integer could not
// hold.
OrderedJson PlayerSettings::toJson() const
{
    return OrderedJson::object({
        { u"enableLockLyric"_s, enableLockLyric },
        { u"enableStatusBarLyric"_s, enableStatusBarLyric },
        { u"enableDesktopLyric"_s, enableDesktopLyric },
        { u"desktopLyricDisplayType"_s, enumIndex(desktopLyricDisplayType) },
        { u"desktopLyricOffset"_s, desktopLyricOffset },
        { u"desktopLyricTextSize"_s, desktopLyricTextSize },
        { u"desktopLyricTextColor"_s, qint64(desktopLyricTextColor) },
        { u"desktopLyricOpacity"_s, desktopLyricOpacity },
        { u"enableSystemStatusBarLyric"_s, enableSystemStatusBarLyric },
        { u"showAllSongList"_s, showAllSongList },
        { u"privacyVersion"_s, privacyVersion },
        { u"stopWhenSongFinished"_s, stopWhenSongFinished },
        { u"autoPlayOnStart"_s, autoPlayOnStart },
        { u"macStatusBarWidth"_s, macStatusBarWidth },
        { u"longAudioMinDuration"_s, longAudioMinDuration },
        { u"excludeLongAudio"_s, excludeLongAudio },
        { u"saveLongAudioProgress"_s, saveLongAudioProgress },
        { u"volume"_s, volume },
    });
}

PlayerSettings PlayerSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    PlayerSettings s;
    s.enableLockLyric = f.boolean(u"enableLockLyric"_s, s.enableLockLyric);
    s.enableStatusBarLyric = f.boolean(u"enableStatusBarLyric"_s, s.enableStatusBarLyric);
    s.enableDesktopLyric = f.boolean(u"enableDesktopLyric"_s, s.enableDesktopLyric);
    s.desktopLyricDisplayType = f.lenientEnumeration(u"desktopLyricDisplayType"_s, s.desktopLyricDisplayType);
    s.desktopLyricOffset = f.lenientNumber(u"desktopLyricOffset"_s, s.desktopLyricOffset);
    s.desktopLyricTextSize = f.lenientNumber(u"desktopLyricTextSize"_s, s.desktopLyricTextSize);
    // When no colour can be read, the default white already in the record is kept.
    s.desktopLyricTextColor = readArgb(f, u"desktopLyricTextColor"_s).value_or(s.desktopLyricTextColor);
    s.desktopLyricOpacity = f.lenientNumber(u"desktopLyricOpacity"_s, s.desktopLyricOpacity);
    s.enableSystemStatusBarLyric = f.boolean(u"enableSystemStatusBarLyric"_s, s.enableSystemStatusBarLyric);
    s.showAllSongList = f.boolean(u"showAllSongList"_s, s.showAllSongList);
    s.privacyVersion = f.int32(u"privacyVersion"_s, s.privacyVersion);
    s.stopWhenSongFinished = f.boolean(u"stopWhenSongFinished"_s, s.stopWhenSongFinished);
    s.autoPlayOnStart = f.boolean(u"autoPlayOnStart"_s, s.autoPlayOnStart);
    s.macStatusBarWidth = f.int32(u"macStatusBarWidth"_s, s.macStatusBarWidth);
    // Read into a local first so that an unacceptable number never reaches the record. Values are
    // not clamped to the nearest limit: 3 and 9999 are accepted, while 2 or 10000 leaves the
    // default of 7 minutes in place.
    const int longAudio = f.int32(u"longAudioMinDuration"_s, s.longAudioMinDuration);
    if (longAudio >= longAudioMinDurationLeast && longAudio <= longAudioMinDurationMost)
        s.longAudioMinDuration = longAudio;
    s.excludeLongAudio = f.boolean(u"excludeLongAudio"_s, s.excludeLongAudio);
    s.saveLongAudioProgress = f.boolean(u"saveLongAudioProgress"_s, s.saveLongAudioProgress);
    s.volume = f.lenientNumber(u"volume"_s, s.volume);
    return s;
}
