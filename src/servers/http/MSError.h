#pragma once

#include "core/Enums.h"
#include "servers/http/HttpRequest.h"
#include "servers/http/HttpResponse.h"

#include <QNetworkReply>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <stdexcept>

// A failure a server client or an interceptor recognised: its kind, a code
// ("CU_"/"CT_" found on the client side, "SU_" reported by the server) and
// optional data such as what a two-factor step needs.
struct MSErrorInfo
{
    MSExceptionType type = MSExceptionType::unknown;
    QString code;
    QVariant data;

    explicit MSErrorInfo(MSExceptionType type, std::optional<QString> code = std::nullopt, QVariant data = {});

    // The code a kind carries when none is given.
    static QString defaultCode(MSExceptionType type);
    // The server's own numeric error code as a code of a serverError ("SU_70").
    static MSErrorInfo serverError(const QString& serverCode, QVariant data = {});
    // The English text of the kind, as the login screens show it.
    static QString defaultMessage(MSExceptionType type);

    QString debugText() const; // "MSErrorInfo{type: ..., code: ...}"
    bool operator==(const MSErrorInfo& other) const { return type == other.type && code == other.code; }
};

// How a call failed before or besides any server reply.
enum class HttpErrorKind {
    connectionTimeout, // no connection before the connect time-out
    sendTimeout,
    receiveTimeout, // the transfer stalled longer than its time-out
    badCertificate,
    badResponse, // an answer outside 2xx, or one an interceptor refused
    cancel,
    connectionError, // refused, host not found, unreachable, closed without answer
    unknown,
};

// The one error type failed calls raise. It carries the failed request, the
// answer when there was one, an MSErrorInfo when the failure was recognised, and
// a message. Its message never holds a URL query or a credential.
class HttpError : public std::exception
{
public:
    HttpError(HttpErrorKind kind, HttpRequest request, QString message,
        std::optional<HttpResponse> response = std::nullopt,
        QNetworkReply::NetworkError networkError = QNetworkReply::NoError);
    // A recognised failure; the message is the server's text or the kind's English text.
    HttpError(MSErrorInfo info, HttpRequest request, QString message = {},
        std::optional<HttpResponse> response = std::nullopt);

    HttpErrorKind kind() const { return m_kind; }
    const HttpRequest& request() const { return m_request; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    int statusCode() const { return m_response ? m_response->statusCode : 0; }
    const std::optional<MSErrorInfo>& info() const { return m_info; }
    bool is(MSExceptionType type) const { return m_info && m_info->type == type; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }
    QString message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

    // Failures that mean this host line cannot be reached: a connect time-out, a
    // refused connection, a failed host lookup or an unreachable network. Host
    // choice moves to a backup line on these.
    bool lineUnreachable() const;

    // A copy that carries the given recognition, keeping request and answer.
    HttpError recognised(MSErrorInfo info, QString message = {}) const;

private:
    void updateWhat();

    HttpErrorKind m_kind;
    HttpRequest m_request;
    std::optional<HttpResponse> m_response;
    std::optional<MSErrorInfo> m_info;
    QString m_message;
    QNetworkReply::NetworkError m_networkError = QNetworkReply::NoError;
    QByteArray m_what;
};

// An operation a server kind does not offer.
class UnsupportedOperation : public std::runtime_error
{
public:
    explicit UnsupportedOperation(const QString& operation)
        : std::runtime_error((operation + QStringLiteral(" is not implemented")).toStdString())
    {
    }
};

// The text of an error kind in the user's language.
QString errorKindText(MSExceptionType type);

// Text for a log line or a toast from any failure of a server call.
QString errorText(const std::exception& error);
