/*
 * Groups plain values whose member initializers are the only place the defaults are set:
 * groupAbsent() hands them out unchanged and fromJson() falls back to them key by key, so editing
 * one affects both paths.
 */
#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>

// "personalization".
struct PersonalizationSettings
{
    static inline const QString key = QStringLiteral("personalization");

    bool autoOpenPlayingPage = true;
    bool allowPlayWithOtherApps = false;
    bool showHomeSuggestion = false;
    HomeSuggestionType homeSuggestionType = HomeSuggestionType::song;
    bool artistGrid = false;
    bool showTitleInControlBar = false;
    bool doubleClickToPlay = false;
    int rewindSeconds = 15;
    bool tvMode = false;

    static PersonalizationSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static PersonalizationSettings fromJson(const QJsonObject& object);
};
