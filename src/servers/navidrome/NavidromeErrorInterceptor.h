#pragma once

#include "servers/http/HttpInterceptor.h"

// Recognises the failures of Navidrome requests ("type" = "navidrome" in their
// extras): a 401 is a refused login, a JSON body {"error": text} the server's
// own error. Requests of every other kind pass unchanged.
class NavidromeErrorInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;
};
