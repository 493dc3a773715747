#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

#include <optional>

// "text_services": the addresses of the outside services behind translation,
// quotes and the update check, and the product's own pages. The defaults are the
// public services and the product's site; the update manifest and the download
// page have none, and without a manifest address no update check is made.
struct TextServiceSettings
{
    static inline const QString key = QStringLiteral("text_services");

    QString googleTranslateUrl = QStringLiteral("https://translate.googleapis.com");
    QString baiduTranslateUrl = QStringLiteral("https://fanyi-api.baidu.com/api/trans/vip/translate");
    QString hitokotoUrl = QStringLiteral("https://v1.hitokoto.cn");
    std::optional<QString> updateManifestUrl;
    std::optional<QString> downloadPageUrl;
    QString websiteUrl = QStringLiteral("https://tolvane.app/");
    // The documentation pages are this base followed by "docs/...".
    QString docsBaseUrl = QStringLiteral("https://tolvane.app/");
    QString feedbackMail = QStringLiteral("feedback@tolvane.app");
    QString repositoryUrl = QStringLiteral("https://github.com/tolvane/tolvane");

    static TextServiceSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static TextServiceSettings fromJson(const QJsonObject& object);
};
