/*
 * Holds four switches that are off unless stored otherwise; the same initialisers cover an absent
 * group and single missing keys.
 */
#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

// "gesture_settings".
struct GestureSettings
{
    static inline const QString key = QStringLiteral("gesture_settings");

    bool doubleTapBarCover = false;
    bool doubleTapBarLyric = false;
    bool doubleTapNowPlayingList = false;
    bool preferTranslationLyricBar = false;

    static GestureSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static GestureSettings fromJson(const QJsonObject& object);
};
