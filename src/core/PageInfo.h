#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// The source of a song list: what the songs page shows and what a saved queue
// came from. Travels as a map of texts in the "songs" route's query and in the
// saved queue.
struct PageInfo
{
    QString type;
    QString pageTitle;
    QString pageSubTitle;
    QString id;
    bool isSmartPlaylist = false;

    bool operator==(const PageInfo&) const = default;

    // "type", "pageTitle", "pageSubTitle", "id" and "isSmartPlaylist" ("true" or "false").
    QMap<QString, QString> toQuery() const;
    QJsonObject toJson() const;
};

// Missing keys read as empty texts and false.
PageInfo pageInfoFromQuery(const QMap<QString, QString>& query);
// The same reader over a decoded object; a value that is not a text counts as missing.
PageInfo pageInfoFromQuery(const QJsonObject& query);
