/*
 * Holds one genre of a music server, with equality and hashing so that it can serve as a key in
 * Qt's hash containers. The sort key is filled separately by genreSortKeys.
 */
#pragma once

#include "core/OrderedJson.h"
#include "model/ServerEntity.h"

#include <QDebug>
#include <QHashFunctions>
#include <QString>

class Genre : public ServerEntity
{
public:
    Genre() = default;
    Genre(QString serverType, QString serverId, QString sectionId)
        : ServerEntity(std::move(serverType), std::move(serverId), std::move(sectionId))
    {
    }

    QString id;
    QString name;
    QString nameAlpha; // sort key of the name, lower case
    int songCount = 0;
    int albumCount = 0;

    // {"serverType", "serverId", "sectionId", "itemId", "title", "songCount", "albumCount"}.
    OrderedJson toJson() const;
};

// Fills nameAlpha from name.
Genre& genreSortKeys(Genre& genre);

// Only the id counts: genres with different names, counts or servers are equal when their ids
// match.
inline bool operator==(const Genre& a, const Genre& b)
{
    return a.id == b.id;
}
inline bool operator!=(const Genre& a, const Genre& b)
{
    return !(a == b);
}
// Must hash the same field that operator== compares, or equal genres would be missed in a hash.
inline size_t qHash(const Genre& genre, size_t seed = 0)
{
    return qHash(genre.id, seed);
}

QDebug operator<<(QDebug debug, const Genre& genre);
