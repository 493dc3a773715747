/*
 * Converts the custom interface settings to and from one JSON object. Both directions spell the
 * same key names, so a key renamed on one side alone would lose the stored value at the next read.
 * The two secrets are written only when the caller asks for them but are looked for at every read,
 * so a text that still holds them is understood.
 */
#include "preferences/CustomApiSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

CustomApiSettings CustomApiSettings::groupAbsent()
{
    CustomApiSettings s;
    s.targetLanguage = TargetLanguage::enUs;
    return s;
}

OrderedJson CustomApiSettings::toJson(bool withSecrets) const
{
    OrderedJson json = OrderedJson::object();
    // Without secrets the key is left out altogether instead of being written as null:
    // toJson(false) gives 11 keys, toJson(true) 13.
    if (withSecrets)
        json.insert(u"authentication"_s, authentication);
    json.insert(u"preferServerApi"_s, preferServerApi);
    json.insert(u"lyricUrl"_s, lyricUrl);
    json.insert(u"lyricConfirmUrl"_s, lyricConfirmUrl);
    json.insert(u"coverUrl"_s, coverUrl);
    json.insert(u"requestAlbumCover"_s, requestAlbumCover);
    json.insert(u"requestArtistImage"_s, requestArtistImage);
    json.insert(u"songDetailUrl"_s, songDetailUrl);
    json.insert(u"songDetailPathRegex"_s, songDetailPathRegex);
    json.insert(u"translationType"_s, enumIndex(translationType));
    json.insert(u"translationAppId"_s, translationAppId);
    if (withSecrets)
        json.insert(u"translationAppKey"_s, translationAppKey);
    json.insert(u"targetLanguage"_s, enumIndex(targetLanguage));
    return json;
}

CustomApiSettings CustomApiSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    CustomApiSettings s;
    s.authentication = f.optionalText(u"authentication"_s);
    // The member's own initialiser is the fallback, which keeps the defaults in the header alone.
    s.preferServerApi = f.boolean(u"preferServerApi"_s, s.preferServerApi);
    s.lyricUrl = f.optionalText(u"lyricUrl"_s);
    s.lyricConfirmUrl = f.optionalText(u"lyricConfirmUrl"_s);
    s.coverUrl = f.optionalText(u"coverUrl"_s);
    s.requestAlbumCover = f.boolean(u"requestAlbumCover"_s, s.requestAlbumCover);
    s.requestArtistImage = f.boolean(u"requestArtistImage"_s, s.requestArtistImage);
    s.songDetailUrl = f.optionalText(u"songDetailUrl"_s);
    s.songDetailPathRegex = f.optionalText(u"songDetailPathRegex"_s);
    s.translationType = f.enumeration(u"translationType"_s, s.translationType);
    s.translationAppId = f.optionalText(u"translationAppId"_s);
    s.translationAppKey = f.optionalText(u"translationAppKey"_s);
    s.targetLanguage = f.enumeration(u"targetLanguage"_s, s.targetLanguage);
    return s;
}
