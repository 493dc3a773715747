#pragma once

#include "core/OrderedJson.h"

#include <QDebug>
#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <optional>

// One host line of a server. Two lines are the same line when their addresses
// match; whether the user may edit it does not make it another line.
struct HostInfo
{
    QString url;
    bool canModify = true;

    bool operator==(const HostInfo& other) const { return url == other.url; }

    OrderedJson toJson() const;
    // A bare text is a line taken over as it is (not editable); an object is read
    // with "url" required. Anything else is no line.
    static std::optional<HostInfo> fromJson(const QJsonValue& value);
};

inline size_t qHash(const HostInfo& host, size_t seed = 0)
{
    return qHash(host.url, seed);
}

QDebug operator<<(QDebug debug, const HostInfo& host);
