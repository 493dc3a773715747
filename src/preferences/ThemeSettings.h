/*
 * Holds the appearance choices as plain values whose initialisers double as the fallbacks for
 * reading. Optional members have no built-in value, so their users must handle the empty case.
 */
#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>

#include <optional>

// "theme_settings".
struct ThemeSettings
{
    static inline const QString key = QStringLiteral("theme_settings");

    ThemeType themeType = ThemeType::defaultTheme;
    bool transparentWindow = true;
    std::optional<QString> customBackground;
    std::optional<double> customBackgroundBlur;
    std::optional<quint32> primaryColor; // ARGB
    bool ignoreEmptyLine = true;
    // None when the stored object lacks the key; white when the group is absent.
    std::optional<quint32> playingLyricColor;
    double playingLyricTextSize = 16.0;
    MusicControllerStyle controllerStyle = MusicControllerStyle::color;
    AlbumCoverStyle albumCoverStyle = AlbumCoverStyle::circle;
    int musicControllerOffset = 0;
    bool powerSaveMode = true;
    bool playingLyricCenter = true;

    // Differs from a default-constructed object in playingLyricColor alone, so use this one when
    // the group was never stored.
    static ThemeSettings groupAbsent();
    OrderedJson toJson() const;
    static ThemeSettings fromJson(const QJsonObject& object);
};
