#pragma once

#include "core/OrderedJson.h"
#include "model/ServerEntity.h"

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QString>

#include <optional>

// An artist of a music server. No equality of its own.
class Artist : public ServerEntity
{
public:
    Artist() = default;
    Artist(QString serverType, QString serverId, QString sectionId)
        : ServerEntity(std::move(serverType), std::move(serverId), std::move(sectionId))
    {
    }

    QString itemId;
    QString name;
    std::optional<QString> biography;
    int albumCount = 0;
    std::optional<int> songCount;
    std::optional<int> playCount;
    std::optional<int> rating;
    std::optional<double> size; // bytes
    std::optional<QString> artistImageUrl; // an image location or id as the server gives it
    QString indexType = QStringLiteral("#"); // "A" to "Z" or "#"
    std::optional<QDateTime> playDate;
    std::optional<QDateTime> starred;
    // Filled only by the artist-information operations.
    std::optional<QList<Artist>> similarArtists;

    QString debugText() const;
};

// The letter an artist name is indexed under: the upper-case pinyin initial of
// its first character when that is A to Z, else "#".
QString artistIndexType(const QString& name);

// The artist's JSON form; similarArtists is not written.
OrderedJson artistToMap(const Artist& artist);

QDebug operator<<(QDebug debug, const Artist& artist);
