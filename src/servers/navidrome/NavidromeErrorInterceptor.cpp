/*
 * Rewrites the error of a failed Navidrome request in place, giving it a recognised type and text,
 * and answers with no response of its own on every path, so the request stays failed.
 */
#include "servers/navidrome/NavidromeErrorInterceptor.h"

#include "core/Redact.h"

#include <QDebug>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<HttpResponse>> NavidromeErrorInterceptor::onError(HttpError& error)
{
    if (error.request().extras.type != u"navidrome")
        co_return std::nullopt;
    const std::optional<HttpResponse>& response = error.response();
    // The query is cut off first, so nothing passed in it reaches the log.
    QUrl where = error.request().url;
    where.setQuery(QString());
    qDebug().noquote() << u"Navidrome Error [%1] %2 [%3]"_s.arg(QString::fromLatin1(error.request().method),
        redactUrl(where), response ? QString::number(response->statusCode) : u"null"_s);
    // An error that already has its info keeps it, and without a response there is no status or
    // body to judge.
    if (error.info() || !response)
        co_return std::nullopt;
    if (response->statusCode == 401) {
        error = error.recognised(
            MSErrorInfo(MSExceptionType::invalidUsernameOrPassword), u"Invalid username or password"_s);
        co_return std::nullopt;
    }
    const QJsonValue body = response->json();
    if (body.isObject()) {
        const QJsonValue message = body.toObject().value(u"error");
        if (!message.isUndefined() && !message.isNull()) {
            // An error value that is not a string still counts, with an empty text.
            const QString text = message.isString() ? message.toString() : QString();
            error = error.recognised(MSErrorInfo(MSExceptionType::unknown), text);
        }
    }
    co_return std::nullopt;
}
