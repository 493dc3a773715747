#pragma once

#include "servers/http/HttpRequest.h"
#include "servers/http/HttpResponse.h"
#include "servers/http/MSError.h"

#include <QCoro/QCoroTask>

#include <optional>

class HttpClient;

// One link of an HTTP client's chains. Requests pass every request handler in
// the order the interceptors were added, answers every answer handler, failures
// every error handler, all in that same order.
class HttpInterceptor
{
public:
    virtual ~HttpInterceptor() = default;

    // May change the request; throwing an HttpError fails the call without sending.
    virtual QCoro::Task<void> onRequest(HttpRequest& request)
    {
        Q_UNUSED(request);
        co_return;
    }
    // Sees every 2xx answer; may change it, or throw an HttpError to turn it into
    // a failure, which then passes the error handlers.
    virtual QCoro::Task<void> onResponse(HttpResponse& response)
    {
        Q_UNUSED(response);
        co_return;
    }
    // Sees every failure. May replace it in place (for example with one that
    // carries an MSErrorInfo) and return none to pass it on, or return an answer
    // to complete the call with it. Handlers leave a failure that already
    // carries an MSErrorInfo as it is unless they mean to replace it.
    virtual QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error)
    {
        Q_UNUSED(error);
        co_return std::nullopt;
    }
};
