/*
 * Logs outgoing Audio Station requests with their URL redacted and turns failed answers into typed
 * HttpErrors. The response hook and the error hook both hand the answer to checkAnswer, which
 * either returns the parsed JSON or throws. The response hook lets that throw escape to the
 * sender, while the error hook catches it and rewrites the error it was given. No state is kept
 * between calls.
 */
#include "servers/audiostation/AudioStationInterceptor.h"

#include "core/Redact.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool isAudioStation(const HttpRequest& request)
{
    return request.extras.type == u"audioStation";
}

// Brings number and text codes to one form, so 403 and "403" compare equal in checkAnswer. A
// missing code gives an empty text, which is read there as "no code".
QString codeText(const QJsonValue& code)
{
    if (code.isDouble())
        return QString::number(code.toInteger());
    return code.toString();
}

} // namespace

QJsonValue AudioStationInterceptor::checkAnswer(const HttpResponse& response)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw HttpError(
            MSErrorInfo(MSExceptionType::responseParseError), response.request, u"Response parse error"_s, response);
    }
    const QJsonValue body = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const QJsonObject envelope = body.toObject();
    // Only an explicit boolean false is a refusal. An answer without "success", or an array body
    // (which becomes an empty envelope), passes when the status is 200.
    const bool refused = envelope.value(u"success").isBool() && !envelope.value(u"success").toBool();
    if (response.statusCode == 200 && !refused)
        return body;

    const QJsonObject error = envelope.value(u"error").toObject();
    const QString code = codeText(error.value(u"code"));
    const QJsonObject errors = error.value(u"errors").toObject();
    QStringList types;
    for (const QJsonValue& entry : errors.value(u"types").toArray())
        types.append(entry.toObject().value(u"type").toString());

    // Both conditions are needed: a 403 without the "otp" type ends as an ordinary server error
    // below.
    if (code == u"403" && types.contains(u"otp"_s)) {
        const QJsonValue token = errors.value(u"token");
        const QVariant data = token.isString() ? QVariant(token.toString()) : QVariant();
        throw HttpError(MSErrorInfo(MSExceptionType::twoFactorRequired, std::nullopt, data), response.request,
            u"Two-factor authentication required"_s, response);
    }
    // A failed answer without an error code still is a server error, under the
    // kind's own code.
    const MSErrorInfo info
        = code.isEmpty() ? MSErrorInfo(MSExceptionType::serverError) : MSErrorInfo::serverError(code);
    // Entries without a text type were collected as empty strings; dropping them keeps stray
    // commas out of the message.
    types.removeAll(QString());
    throw HttpError(info, response.request, types.isEmpty() ? u"unknown error"_s : types.join(u','), response);
}

QCoro::Task<void> AudioStationInterceptor::onRequest(HttpRequest& request)
{
    if (isAudioStation(request))
        qDebug().noquote() << u"AudioStation Request: "_s + redactUrl(request.fullUrl());
    co_return;
}

QCoro::Task<void> AudioStationInterceptor::onResponse(HttpResponse& response)
{
    if (isAudioStation(response.request))
        checkAnswer(response);
    co_return;
}

// Returns none on each path: the recognised failure reaches the caller through the error
// reference. An error that already has its info is not classified again, and one without a
// response has no body to read.
QCoro::Task<std::optional<HttpResponse>> AudioStationInterceptor::onError(HttpError& error)
{
    // A status outside 2xx arrives here rather than as an answer; it gets the
    // same reading, so an error page or an error envelope is recognised too.
    if (!isAudioStation(error.request()) || error.info() || !error.response())
        co_return std::nullopt;
    try {
        checkAnswer(*error.response());
    } catch (const HttpError& recognised) {
        error = error.recognised(*recognised.info(), recognised.message());
    }
    co_return std::nullopt;
}
