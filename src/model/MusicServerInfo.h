#pragma once

#include "core/OrderedJson.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

struct PlexServerInfo; // the Plex client's full server record, kept in memory only

struct ScanStatus
{
    bool scanning = false;
    std::optional<int> count;
    int folderCount = 0;
    std::optional<QDateTime> lastScan;
    // Learnt by the server's management page; kept in memory only.
    std::optional<int> albumCount;
    std::optional<int> artistCount;
    std::optional<int> playlistCount;

    OrderedJson toJson() const;
    static ScanStatus fromJson(const QJsonObject& object);
};

// The last known status of a server, as its client fetched it.
struct MusicServerInfo
{
    std::optional<QString> status;
    std::optional<QString> version;
    std::optional<QString> type;
    std::optional<QString> serverVersion;
    std::optional<ScanStatus> scanStatus;
    // Set by the Plex client only; not part of the stored form.
    std::shared_ptr<const PlexServerInfo> plexServerInfo;

    OrderedJson toJson() const;
    static MusicServerInfo fromJson(const QJsonObject& object);
};

QDebug operator<<(QDebug debug, const ScanStatus& status);
QDebug operator<<(QDebug debug, const MusicServerInfo& info);
