/*
 * Inspects a failed request and, where it recognises the cause, replaces the error in place. Each
 * path returns nullopt, so no response is ever offered in place of the failure; the caller learns
 * the outcome from the error itself.
 */
#include "servers/plex/PlexErrorInterceptor.h"

#include "core/Redact.h"
#include "model/XmlElement.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView twoFactorCode = u"1029";

} // namespace

QCoro::Task<std::optional<HttpResponse>> PlexErrorInterceptor::onError(HttpError& error)
{
    if (error.request().extras.type != u"plex")
        co_return std::nullopt;
    const std::optional<HttpResponse>& response = error.response();
    qDebug().noquote() << u"Plex Error [%1] %2 [%3]"_s.arg(QString::fromLatin1(error.request().method),
        error.request().url.path(), response ? QString::number(response->statusCode) : u"null"_s);
    qDebug().noquote() << (response ? redact(response->text()) : u"null"_s);

    // Only a 401 whose body opens with an XML declaration is parsed; other failures keep their
    // error.
    if (!response || response->statusCode != 401 || !response->body.startsWith("<?xml"))
        co_return std::nullopt;
    const std::optional<XmlElement> root = parseXmlDocument(response->body);
    if (!root)
        co_return std::nullopt;
    for (const XmlElement* element : root->childrenNamed(u"error")) {
        if (element->attribute(u"code") == twoFactorCode) {
            // The new error keeps the old request and response and takes the server's own message.
            error = HttpError(MSErrorInfo(MSExceptionType::twoFactorRequired), error.request(),
                element->attributeOr(u"message"), response);
            break;
        }
    }
    co_return std::nullopt;
}
