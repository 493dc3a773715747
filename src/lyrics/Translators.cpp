/*
 * Turns lyric text into Chinese or English through one of two web services chosen from the
 * settings. translatorFor builds the back-end or returns null, and the caller then awaits
 * translate, which sends a GET request through the HttpClient and hands the body to the parser for
 * that service. The Google parser reports a useless answer as an empty optional, which its client
 * turns into an exception, while the Baidu parser throws with the reason itself. The HttpClient is
 * held by reference, so it must outlive the translators.
 */
#include "lyrics/Translators.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "servers/http/HttpClient.h"
#include "servers/http/MSError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A translated lyric is text of some kilobytes.
constexpr qint64 translationAnswerLimit = 4 * 1024 * 1024;
constexpr std::chrono::seconds translationDeadline { 60 };

// Strips every slash at the end, so "host//" becomes "host" and the path appended later starts
// with exactly one. An empty address stays empty.
QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// The first element of the answer lists the translated pieces, each an array
// whose first element is the translated text.
std::optional<QString> googleTranslation(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // first() of an empty array is an undefined value, not an error, so "[]" is turned away here
    // like any other unexpected shape.
    if (!document.isArray() || !document.array().first().isArray())
        return std::nullopt;
    QString text;
    bool any = false;
    for (const QJsonValue& piece : document.array().first().toArray()) {
        // A piece that is no array converts to an empty one and is skipped. [[["Hello
        // "],[null],["world"]]] gives "Hello world".
        const QJsonValue translated = piece.toArray().first();
        if (!translated.isString())
            continue;
        text += translated.toString();
        // Kept apart from the text's length: a piece holding "" counts as a translation, while an
        // answer without any text piece gives none.
        any = true;
    }
    return any ? std::optional<QString>(text) : std::nullopt;
}

// "trans_result" must list at least one item with a "dst" text; "from" and "to"
// must be texts. An error answer carries "error_code" and "error_msg" instead.
QString baiduTranslation(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        throw TranslationFailure(u"the answer is not a JSON object"_s);
    const QJsonObject answer = document.object();
    const QJsonValue items = answer.value(u"trans_result"_s);
    if (!items.isArray()) {
        const QJsonValue code = answer.value(u"error_code"_s);
        // The code is accepted both as a text and as a number, so "7" and 7 both read "error 7:
        // ..." in the message.
        const QString codeText = code.isString() ? code.toString() : QString::number(code.toInteger());
        if (answer.contains(u"error_code"_s))
            throw TranslationFailure(u"error %1: %2"_s.arg(codeText, answer.value(u"error_msg"_s).toString()));
        throw TranslationFailure(u"the answer has no trans_result"_s);
    }
    if (!answer.value(u"from"_s).isString() || !answer.value(u"to"_s).isString())
        throw TranslationFailure(u"the answer lacks from or to"_s);
    // Each step of this chain yields an empty or undefined value when its input is missing, so an
    // empty trans_result ends at the isString check below.
    const QJsonValue dst = items.toArray().first().toObject().value(u"dst"_s);
    if (!dst.isString())
        throw TranslationFailure(u"the answer has no translation"_s);
    return dst.toString();
}

} // namespace

// The message is stored as UTF-8, which message() decodes again, so Chinese text survives the trip
// through what().
TranslationFailure::TranslationFailure(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

WebTranslationClient::WebTranslationClient(QString baseUrl, HttpClient& http)
    : m_baseUrl(withoutTrailingSlash(std::move(baseUrl)))
    , m_http(http)
{
}

QCoro::Task<QString> WebTranslationClient::translate(QString text, QString from, QString to)
{
    HttpQuery query {
        { u"client"_s, u"gtx"_s },
        { u"sl"_s, from },
        { u"tl"_s, to },
        { u"dt"_s, u"t"_s },
        { u"q"_s, text },
    };
    HttpRequest request("GET", QUrl(m_baseUrl + u"/translate_a/single"_s), std::move(query));
    request.maxBodySize = translationAnswerLimit;
    request.deadline = translationDeadline;
    // An exception from send is not caught here and reaches the caller as it is, unlike in the
    // Baidu back-end.
    const HttpResponse response = co_await m_http.send(std::move(request));
    const std::optional<QString> translated = googleTranslation(response.body);
    if (!translated)
        throw TranslationFailure(u"the answer holds no translation"_s);
    co_return *translated;
}

GoogleTranslator::GoogleTranslator(QString baseUrl, HttpClient& http)
    : m_client(std::move(baseUrl), http)
{
}

QCoro::Task<TranslationResult> GoogleTranslator::translate(QString text, TargetLanguage target)
{
    // The two services name Chinese differently: "zh-cn" here, "zh" for Baidu. Any target other
    // than zhCn asks for English.
    const QString to = target == TargetLanguage::zhCn ? u"zh-cn"_s : u"en"_s;
    QString translated = co_await m_client.translate(std::move(text), u"auto"_s, to);
    co_return TranslationResult { std::move(translated) };
}

BaiduTranslator::BaiduTranslator(QString appId, QString appKey, QString endpoint, HttpClient& http)
    : m_appId(std::move(appId))
    , m_appKey(std::move(appKey))
    , m_endpoint(std::move(endpoint))
    , m_http(http)
{
}

QCoro::Task<TranslationResult> BaiduTranslator::translate(QString text, TargetLanguage target)
{
    const QString salt = randomAlphanumeric(6);
    // The signature covers the same text and salt that go into the query below. Changing either
    // one after this line, or the order of the four parts, would make it disagree with the
    // request.
    const QString sign = md5Hex(m_appId + text + salt + m_appKey);
    HttpQuery query {
        { u"q"_s, text },
        { u"from"_s, u"auto"_s },
        { u"to"_s, target == TargetLanguage::zhCn ? u"zh"_s : u"en"_s },
        { u"appid"_s, m_appId },
        { u"salt"_s, salt },
        { u"sign"_s, sign },
    };
    QString failure;
    try {
        HttpRequest request("GET", QUrl(m_endpoint), std::move(query));
        request.maxBodySize = translationAnswerLimit;
        request.deadline = translationDeadline;
        const HttpResponse response = co_await m_http.send(std::move(request));
        if (response.statusCode != 200)
            throw TranslationFailure(u"status %1"_s.arg(response.statusCode));
        co_return TranslationResult { baiduTranslation(response.body) };
    } catch (const TranslationFailure& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    logError(u"百度翻译请求异常："_s + redact(failure));
    throw TranslationFailure(failure);
}

std::unique_ptr<Translator> translatorFor(
    const CustomApiSettings& settings, const TextServiceSettings& services, HttpClient& http)
{
    switch (settings.translationType) {
    case TranslationType::google:
        return std::make_unique<GoogleTranslator>(services.googleTranslateUrl, http);
    case TranslationType::baidu:
        // Both values are optional, and this check is what allows them to be dereferenced below.
        if (isNullOrEmpty(settings.translationAppId) || isNullOrEmpty(settings.translationAppKey))
            return nullptr;
        return std::make_unique<BaiduTranslator>(
            *settings.translationAppId, *settings.translationAppKey, services.baiduTranslateUrl, http);
    case TranslationType::none:
        break;
    }
    return nullptr;
}
