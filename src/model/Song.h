#pragma once

#include "model/ServerEntity.h"

#include <QDateTime>
#include <QDebug>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

// One track as a music server describes it. Built by the readers of each server
// kind, which fill the sort keys with songSortKeys before handing it out.
class Song : public ServerEntity
{
public:
    Song() = default;
    Song(QString serverType, QString serverId, QString sectionId)
        : ServerEntity(std::move(serverType), std::move(serverId), std::move(sectionId))
    {
    }

    QString id;
    QString title;
    QString album;
    QStringList artists;
    QStringList albumArtists;
    std::optional<int> discNumber;
    std::optional<QString> discSubtitle;
    std::optional<int> track;
    std::optional<int> year;
    std::optional<QString> coverArtId;
    qint64 size = 0; // bytes
    std::optional<QString> contentType;
    std::optional<QString> suffix;
    std::optional<QDateTime> starred; // absent: not a favourite
    int duration = 0; // whole seconds
    int bitRate = 0; // kbit/s
    std::optional<QString> path;
    int playCount = 0;
    std::optional<QDateTime> createTime;
    QString albumId;
    QStringList artistIds; // position for position with artists
    QStringList albumArtistIds; // position for position with albumArtists
    QString type;
    std::optional<QDateTime> lastPlayTime;
    std::optional<QString> lyric;
    int rating = 0; // in the server's own scale
    QString titleAlpha;
    QString artistAlpha;
    QString albumAlpha;
    std::optional<QString> removeId; // removes this entry from the playlist it was listed from
    double albumPeak = 0.0;
    double trackPeak = 0.0;
    double albumGain = 0.0;
    double trackGain = 0.0;
    std::optional<QString> mediaSourceId; // lyric stream ids follow after commas

    // "Song{id: ..., title: ..., ...}" with every field in declared order.
    QString debugText() const;
};

// Fills titleAlpha, artistAlpha and albumAlpha from title, artists and album.
Song& songSortKeys(Song& song);

// Same concrete class and same id; the server is not compared.
bool operator==(const Song& a, const Song& b);
inline bool operator!=(const Song& a, const Song& b)
{
    return !(a == b);
}
inline size_t qHash(const Song& song, size_t seed = 0)
{
    return qHash(song.id, seed);
}

QDebug operator<<(QDebug debug, const Song& song);
