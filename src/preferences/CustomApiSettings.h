#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>

#include <optional>

// "custom_api": the user's own lyric, cover, song-detail and translation
// interfaces. authentication and translationAppKey are secrets: the stored text
// leaves them out and the credential store keeps them; the full form (with
// them) is what the device transfer carries.
struct CustomApiSettings
{
    static inline const QString key = QStringLiteral("custom_api");

    std::optional<QString> authentication;
    bool preferServerApi = true;
    std::optional<QString> lyricUrl;
    std::optional<QString> lyricConfirmUrl;
    std::optional<QString> coverUrl;
    bool requestAlbumCover = true;
    bool requestArtistImage = true;
    std::optional<QString> songDetailUrl;
    std::optional<QString> songDetailPathRegex;
    TranslationType translationType = TranslationType::none;
    std::optional<QString> translationAppId;
    std::optional<QString> translationAppKey;
    // zhCn when the stored object lacks the key; enUs when the group is absent.
    TargetLanguage targetLanguage = TargetLanguage::zhCn;

    static CustomApiSettings groupAbsent();
    OrderedJson toJson(bool withSecrets = true) const;
    static CustomApiSettings fromJson(const QJsonObject& object);
};
