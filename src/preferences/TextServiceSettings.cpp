/*
 * Writes the service addresses as one JSON object and reads them back under the same keys. Reading
 * starts from a default-constructed object, whose addresses serve as fallbacks for the fields that
 * have one.
 */
#include "preferences/TextServiceSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson TextServiceSettings::toJson() const
{
    return OrderedJson::object({
        { u"googleTranslateUrl"_s, googleTranslateUrl },
        { u"baiduTranslateUrl"_s, baiduTranslateUrl },
        { u"hitokotoUrl"_s, hitokotoUrl },
        { u"updateManifestUrl"_s, updateManifestUrl },
        { u"downloadPageUrl"_s, downloadPageUrl },
        { u"websiteUrl"_s, websiteUrl },
        { u"docsBaseUrl"_s, docsBaseUrl },
        { u"feedbackMail"_s, feedbackMail },
        { u"repositoryUrl"_s, repositoryUrl },
    });
}

TextServiceSettings TextServiceSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    TextServiceSettings s;
    s.googleTranslateUrl = f.text(u"googleTranslateUrl"_s, s.googleTranslateUrl);
    s.baiduTranslateUrl = f.text(u"baiduTranslateUrl"_s, s.baiduTranslateUrl);
    s.hitokotoUrl = f.text(u"hitokotoUrl"_s, s.hitokotoUrl);
    // This address and the next have no built-in value to fall back on, so they are read as
    // optionals, and callers must handle the empty case.
    s.updateManifestUrl = f.optionalText(u"updateManifestUrl"_s);
    s.downloadPageUrl = f.optionalText(u"downloadPageUrl"_s);
    s.websiteUrl = f.text(u"websiteUrl"_s, s.websiteUrl);
    s.docsBaseUrl = f.text(u"docsBaseUrl"_s, s.docsBaseUrl);
    s.feedbackMail = f.text(u"feedbackMail"_s, s.feedbackMail);
    s.repositoryUrl = f.text(u"repositoryUrl"_s, s.repositoryUrl);
    return s;
}
