#pragma once

#include "model/ServerEntity.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include <optional>

// A playlist of a music server. No equality of its own.
class Playlist : public ServerEntity
{
public:
    Playlist() = default;
    Playlist(QString serverType, QString serverId, QString sectionId)
        : ServerEntity(std::move(serverType), std::move(serverId), std::move(sectionId))
    {
    }

    QString itemId;
    QString name;
    int songCount = 0;
    int duration = 0; // whole seconds
    std::optional<QString> rules; // smart-playlist rules as JSON text; absent for a plain one
    bool isPublic = true;
    QString owner;
    QDateTime createTime;
    QDateTime updateTime;

    QString debugText() const;
};

QDebug operator<<(QDebug debug, const Playlist& playlist);
