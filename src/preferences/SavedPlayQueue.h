#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"
#include "core/PageInfo.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// "last_playlist": the play queue saved by the player, without its songs (they
// are restored from the library database at start).
struct SavedPlayQueue
{
    static inline const QString key = QStringLiteral("last_playlist");

    QString id;
    QList<int> effectiveIndices;
    std::optional<int> currentIndex;
    qint64 position = 0; // milliseconds
    PlayMode playMode = PlayMode::shuffle;
    std::optional<PageInfo> pageInfo;
    // The row id of every song, in the songs' order; a song may appear twice.
    QStringList songIds;

    OrderedJson toJson() const;
    // "id" and "position" are required.
    static SavedPlayQueue fromJson(const QJsonObject& object);
};
