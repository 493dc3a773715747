#pragma once

#include "model/ServerEntity.h"

#include <QDateTime>
#include <QDebug>
#include <QString>
#include <QStringList>

#include <optional>

// An album of a music server. No equality of its own: two Albums are the same
// only when they are the same object.
class Album : public ServerEntity
{
public:
    Album() = default;
    Album(QString serverType, QString serverId, QString sectionId)
        : ServerEntity(std::move(serverType), std::move(serverId), std::move(sectionId))
    {
    }

    QString id;
    QString title;
    QStringList artists;
    QStringList albumArtists;
    int year = 1970;
    std::optional<QString> coverArtId;
    double rating = 0.0; // in the server's scale
    std::optional<QDateTime> starred;
    int duration = 0; // whole seconds
    QDateTime createdTime;
    QStringList artistIds;
    QStringList albumArtistIds;
    int songCount = 0;
    QString titleAlpha;
    QString artistAlpha;

    QString debugText() const;
};

// Fills titleAlpha and artistAlpha (pinyin initials, lower case, no digit padding).
Album& albumSortKeys(Album& album);

QDebug operator<<(QDebug debug, const Album& album);
