#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// "custom_content_settings": the user's texts at the end of lyrics and lists.
struct CustomContentSettings
{
    static inline const QString key = QStringLiteral("custom_content_settings");

    std::optional<QString> lyricEndingTips;
    std::optional<QString> listEndingTips;
    std::optional<QStringList> hitokotoForList;

    static CustomContentSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static CustomContentSettings fromJson(const QJsonObject& object);
};
