#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

#include <optional>

// "other": the developer mode; the log level follows it from the next start.
struct OtherSettings
{
    static inline const QString key = QStringLiteral("other");

    std::optional<bool> debugMode;

    static OtherSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static OtherSettings fromJson(const QJsonObject& object);
};
