/*
 * Holds the one lyrics option, off both for an absent group and for a missing key.
 */
#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

// "lyrics".
struct LyricsSettings
{
    static inline const QString key = QStringLiteral("lyrics");

    bool ignoreShortLyrics = false;

    static LyricsSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static LyricsSettings fromJson(const QJsonObject& object);
};
