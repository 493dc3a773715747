#pragma once

#include "servers/http/HttpInterceptor.h"

#include <QJsonValue>

// Examines every request whose extras name the kind "audioStation": it traces
// the request to the console and turns the server's JSON envelope
// ({"success": false, "error": {"code": ..., "errors": {...}}}) into a failure
// that carries an MSErrorInfo. Requests of every other kind pass unchanged.
class AudioStationInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<void> onRequest(HttpRequest& request) override;
    QCoro::Task<void> onResponse(HttpResponse& response) override;
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;

    // The answer's JSON when it is a good answer. Throws the recognised failure:
    // responseParseError for a body that is not JSON (an HTML error page),
    // twoFactorRequired for code 403 with the type "otp" (data: the server's
    // token), else serverError "SU_<code>". A status other than 200 is a failed
    // answer even when the body claims success.
    static QJsonValue checkAnswer(const HttpResponse& response);
};
