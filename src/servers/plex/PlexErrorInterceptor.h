#pragma once

#include "servers/http/HttpInterceptor.h"

// The Plex stage of the server chain: prints every failed Plex request to the
// debug console and turns a refused sign-in that asks for the second factor
// (an XML error with code "1029") into a twoFactorRequired failure. Requests of
// every other kind pass unchanged.
class PlexErrorInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;
};
