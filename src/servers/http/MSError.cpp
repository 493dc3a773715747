/*
 * Turns error kinds into codes and texts and builds the exception that failed calls raise. A
 * failure is made either from a transport kind or from a recognised MSErrorInfo, and recognised()
 * leads from the first form to the second. Both constructors end by storing the finished what()
 * text, which has to live in the object because what() hands out a bare pointer. Two tables, one
 * of codes with English texts and one of translatable texts, are indexed by the order of
 * MSExceptionType, so a change to that enum must be made in both.
 */
#include "servers/http/MSError.h"

#include <QCoreApplication>

#include "core/Redact.h"
#include "core/Texts.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct KindText
{
    const char16_t* code;
    const char16_t* message;
};

// By MSExceptionType's declared order.
constexpr std::array<KindText, 13> kindTexts { {
    { u"CU_0001", u"Response parse error" },
    { u"SU", u"Server error" },
    { u"CU_0002", u"Invalid username or password" },
    { u"SU_0001", u"Unknown error" },
    { u"CT_0003", u"Missing parameter" },
    { u"CU_0004", u"Client version too low" },
    { u"SU_0002", u"Server version too low" },
    { u"CU_0005", u"Unsupported authentication method" },
    { u"CU_0006", u"Insufficient permissions" },
    { u"SU_0003", u"Trial expired" },
    { u"CU_0007", u"Please select the Plex server to connect" },
    { u"SU_0004", u"Not found" },
    { u"CU_0008", u"Two-factor authentication required" },
} };
// This catches a missing row but not a wrong order: two swapped rows still compile and give each
// other's code and text.
static_assert(kindTexts.size() == std::size_t(enumCount<MSExceptionType>()));

const KindText& textOf(MSExceptionType type)
{
    // An index past the table, or a negative one that wraps to a huge value, falls back to the row
    // of the unknown kind.
    const auto index = std::size_t(enumIndex(type));
    return kindTexts[index < kindTexts.size() ? index : std::size_t(enumIndex(MSExceptionType::unknown))];
}

QString kindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionTimeout:
        return u"connection timeout"_s;
    case HttpErrorKind::sendTimeout:
        return u"send timeout"_s;
    case HttpErrorKind::receiveTimeout:
        return u"receive timeout"_s;
    case HttpErrorKind::badCertificate:
        return u"bad certificate"_s;
    case HttpErrorKind::badResponse:
        return u"bad response"_s;
    case HttpErrorKind::cancel:
        return u"cancelled"_s;
    case HttpErrorKind::connectionError:
        return u"connection error"_s;
    case HttpErrorKind::unknown:
        break;
    }
    return u"unknown"_s;
}

} // namespace

// Only nullopt picks the kind's default code; an empty string passed in is kept as the code.
MSErrorInfo::MSErrorInfo(MSExceptionType type, std::optional<QString> code, QVariant data)
    : type(type)
    , code(code ? *code : defaultCode(type))
    , data(std::move(data))
{
}

QString MSErrorInfo::defaultCode(MSExceptionType type)
{
    return QString::fromUtf16(textOf(type).code);
}

QString MSErrorInfo::defaultMessage(MSExceptionType type)
{
    return QString::fromUtf16(textOf(type).message);
}

MSErrorInfo MSErrorInfo::serverError(const QString& serverCode, QVariant data)
{
    return MSErrorInfo(MSExceptionType::serverError, u"SU_"_s + serverCode, std::move(data));
}

// The data is left out, so it does not reach what() either.
QString MSErrorInfo::debugText() const
{
    return u"MSErrorInfo{type: %1, code: %2}"_s.arg(enumDebugText(type), code);
}

HttpError::HttpError(HttpErrorKind kind, HttpRequest request, QString message, std::optional<HttpResponse> response,
    QNetworkReply::NetworkError networkError)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_message(std::move(message))
    , m_networkError(networkError)
{
    updateWhat();
}

// The message falls back to the kind's text through m_info, not info, which has been moved from by
// then. This relies on m_info being declared before m_message, as members are initialised in
// declared order.
HttpError::HttpError(MSErrorInfo info, HttpRequest request, QString message, std::optional<HttpResponse> response)
    : m_kind(HttpErrorKind::badResponse)
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_info(std::move(info))
    , m_message(message.isEmpty() ? MSErrorInfo::defaultMessage(m_info->type) : std::move(message))
{
    updateWhat();
}

bool HttpError::lineUnreachable() const
{
    if (m_kind == HttpErrorKind::connectionTimeout)
        return true;
    if (m_kind != HttpErrorKind::connectionError)
        return false;
    // Other connection errors, such as RemoteHostClosedError, answer false: there the host was
    // reached before the exchange broke off.
    switch (m_networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// The copy's kind becomes badResponse, so lineUnreachable() is false for it even though the
// network error is carried over. An empty message gives the kind's text, not the message of this
// error.
HttpError HttpError::recognised(MSErrorInfo info, QString message) const
{
    HttpError copy(std::move(info), m_request, std::move(message), m_response);
    copy.m_networkError = m_networkError;
    return copy;
}

void HttpError::updateWhat()
{
    // A server's error text may echo the request, so it passes redaction too.
    QString text = redact(m_message);
    // The recognition takes precedence over the kind, and a plain badResponse gets no suffix. A
    // receiveTimeout with the message "No answer" reads "No answer (receive timeout)".
    if (m_info)
        text += u" ("_s + m_info->debugText() + u')';
    else if (m_kind != HttpErrorKind::badResponse)
        text += u" ("_s + kindName(m_kind) + u')';
    m_what = text.toUtf8();
}

// Uses message() for an HttpError to avoid the bracketed suffix of what(). The message is stored
// as it was given, so it is redacted here as well.
QString errorText(const std::exception& error)
{
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return redact(http->message());
    return redact(QString::fromUtf8(error.what()));
}

// The macro only marks the texts for extraction; the lookup happens at each call, so the result
// follows the translators installed then. The context "MSError" must be the same in both places,
// or the lookup finds nothing and the English text comes back.
QString errorKindText(MSExceptionType type)
{
    // By the kind's declared order.
    static constexpr std::array<const char*, 13> texts { {
        { QT_TRANSLATE_NOOP("MSError", "Response parse error") },
        { QT_TRANSLATE_NOOP("MSError", "Server error") },
        { QT_TRANSLATE_NOOP("MSError", "Invalid username or password") },
        { QT_TRANSLATE_NOOP("MSError", "Unknown error") },
        { QT_TRANSLATE_NOOP("MSError", "Missing parameter") },
        { QT_TRANSLATE_NOOP("MSError", "Client version too low") },
        { QT_TRANSLATE_NOOP("MSError", "Server version too low") },
        { QT_TRANSLATE_NOOP("MSError", "Unsupported authentication method") },
        { QT_TRANSLATE_NOOP("MSError", "Insufficient permissions") },
        { QT_TRANSLATE_NOOP("MSError", "Trial expired") },
        { QT_TRANSLATE_NOOP("MSError", "Please select the Plex server to connect") },
        { QT_TRANSLATE_NOOP("MSError", "Not found") },
        { QT_TRANSLATE_NOOP("MSError", "Two-factor authentication required") },
    } };
    static_assert(texts.size() == std::size_t(enumCount<MSExceptionType>()));
    return QCoreApplication::translate("MSError", texts[std::size_t(enumIndex(type))]);
}
