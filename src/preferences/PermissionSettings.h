/*
 * Holds one permission flag, false unless a stored object says otherwise, together with its
 * conversion to and from JSON.
 */
#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

// "permission_settings": read at start, never saved.
struct PermissionSettings
{
    static inline const QString key = QStringLiteral("permission_settings");

    bool localNetwork = false;

    static PermissionSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static PermissionSettings fromJson(const QJsonObject& object);
};
