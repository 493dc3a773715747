#pragma once

#include "servers/http/HttpInterceptor.h"

// Checks every reply of a Subsonic request ("type" = "subsonic" in its extras)
// and turns error replies, 404 answers and HTML error pages into recognised
// failures. Requests of every other kind pass unchanged.
class SubsonicResponseInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<void> onResponse(HttpResponse& response) override;
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;
};
