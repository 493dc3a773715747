#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

// "display_settings": saved by the menu-bar code through the store directly.
struct DisplaySettings
{
    static inline const QString key = QStringLiteral("display_settings");

    bool autoWakeScreen = true;

    static DisplaySettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static DisplaySettings fromJson(const QJsonObject& object);
};
