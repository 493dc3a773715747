/*
 * Carries the fetch options as plain values whose initialisers serve twice: as the whole group
 * when nothing is stored, and as the fallback for single keys in fromJson.
 */
#pragma once

#include "core/OrderedJson.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

// "data_fetch_settings": library synchronisation and daily recommendations.
struct DataFetchSettings
{
    static inline const QString key = QStringLiteral("data_fetch_settings");

    bool incrementalSync = true;
    QString suggestionListId;
    int suggestionSize = 50;
    int fetchIntervalOfSongList = 1;
    int fetchIntervalOfSong = 1;
    int fetchIntervalOfAlbum = 1;
    int fetchIntervalOfArtist = 1;
    // Unset means no time is known; no default date stands in.
    std::optional<QDateTime> lastFetchTimeOfFavorite;

    static DataFetchSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static DataFetchSettings fromJson(const QJsonObject& object);
};
