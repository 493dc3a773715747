#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

#include <optional>

// "window_frame_settings": the last window size; none means the built-in size.
struct WindowFrameSettings
{
    static inline const QString key = QStringLiteral("window_frame_settings");

    std::optional<double> width;
    std::optional<double> height;

    static WindowFrameSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static WindowFrameSettings fromJson(const QJsonObject& object);
};
