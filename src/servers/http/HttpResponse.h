#pragma once

#include "servers/http/HttpRequest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QUrl>

struct HttpResponse
{
    int statusCode = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers; // as received
    QByteArray body;
    QUrl url; // the address that answered, after redirects
    HttpRequest request;

    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
    // First value of a header; names compare without case.
    QByteArray header(const QByteArray& name) const;
    QByteArray contentType() const { return header("content-type"); }
    QString text() const { return QString::fromUtf8(body); }
    // The body read as JSON; undefined when it is not JSON.
    QJsonValue json() const;
};
