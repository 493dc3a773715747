/*
 * Converts the appearance settings to and from JSON and supplies the values used when the whole
 * group is missing. Colours pass through the ARGB helpers in both directions, while other fields
 * map directly under matching keys. A missing group and a stored object without a lyric colour
 * give different results, so the two ways of building the settings are not interchangeable.
 */
#include "preferences/ThemeSettings.h"

#include "preferences/SettingsFieldHelpers.h"

using namespace Qt::StringLiterals;

ThemeSettings ThemeSettings::groupAbsent()
{
    ThemeSettings s;
    // Opaque white, set only here: the member initialiser leaves the colour empty, and fromJson
    // relies on that.
    s.playingLyricColor = 0xFFFFFFFF;
    return s;
}

OrderedJson ThemeSettings::toJson() const
{
    return OrderedJson::object({
        { u"themeType"_s, enumIndex(themeType) },
        { u"transparentWindow"_s, transparentWindow },
        { u"customBackground"_s, customBackground },
        { u"customBackgroundBlur"_s, customBackgroundBlur },
        { u"primaryColor"_s, argbJson(primaryColor) },
        { u"ignoreEmptyLine"_s, ignoreEmptyLine },
        { u"playingLyricColor"_s, argbJson(playingLyricColor) },
        { u"playingLyricTextSize"_s, playingLyricTextSize },
        { u"controllerStyle"_s, enumIndex(controllerStyle) },
        { u"albumCoverStyle"_s, enumIndex(albumCoverStyle) },
        { u"musicControllerOffset"_s, musicControllerOffset },
        { u"powerSaveMode"_s, powerSaveMode },
        { u"playingLyricCenter"_s, playingLyricCenter },
    });
}

ThemeSettings ThemeSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    ThemeSettings s;
    s.themeType = f.enumeration(u"themeType"_s, s.themeType);
    s.transparentWindow = f.boolean(u"transparentWindow"_s, s.transparentWindow);
    s.customBackground = f.optionalText(u"customBackground"_s);
    s.customBackgroundBlur = f.optionalNumber(u"customBackgroundBlur"_s);
    // Colours stored signed come back unsigned: a stored -1 becomes 0xFFFFFFFF, and toJson then
    // writes it as 4294967295.
    s.primaryColor = readArgb(f, u"primaryColor"_s);
    s.ignoreEmptyLine = f.boolean(u"ignoreEmptyLine"_s, s.ignoreEmptyLine);
    // No white fallback here, so an object saved without a colour stays without one.
    s.playingLyricColor = readArgb(f, u"playingLyricColor"_s);
    s.playingLyricTextSize = f.number(u"playingLyricTextSize"_s, s.playingLyricTextSize);
    s.controllerStyle = f.enumeration(u"controllerStyle"_s, s.controllerStyle);
    s.albumCoverStyle = f.enumeration(u"albumCoverStyle"_s, s.albumCoverStyle);
    s.musicControllerOffset = f.int32(u"musicControllerOffset"_s, s.musicControllerOffset);
    s.powerSaveMode = f.boolean(u"powerSaveMode"_s, s.powerSaveMode);
    s.playingLyricCenter = f.boolean(u"playingLyricCenter"_s, s.playingLyricCenter);
    return s;
}
