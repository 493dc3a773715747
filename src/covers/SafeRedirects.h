#pragma once

#include "servers/http/HttpRequest.h"
#include "servers/http/HttpResponse.h"

#include <QCoro/QCoroTask>

class HttpClient;

// Follows redirects one hop at a time, so that what a request carries stays
// with the origin it was meant for: the Authorization header is dropped once a
// hop leaves the first origin, and a hop from https to http is refused. Fails
// with HttpError like HttpClient::send; the error's request is the last hop.
QCoro::Task<HttpResponse> sendFollowingSafely(HttpClient& http, HttpRequest request);

// Scheme, host and port (the scheme's default when none is given) are equal.
bool sameOrigin(const QUrl& a, const QUrl& b);

constexpr int maxRedirectHops = 10;
