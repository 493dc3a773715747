#pragma once

#include "core/OrderedJson.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QString>

// One library section of a server (Plex libraries, Emby and Jellyfin views).
struct MSSection
{
    QString key;
    QString type;
    QString title;
    bool refreshing = false;
    QDateTime scannedAt;

    OrderedJson toJson() const;
    static MSSection fromJson(const QJsonObject& object);
};

QDebug operator<<(QDebug debug, const MSSection& section);
