#pragma once

#include "model/XmlElement.h"
#include "servers/http/HttpResponse.h"

#include <QString>

#include <optional>

// A good Subsonic reply: the root's type and versions and its first child element.
struct SubsonicResponse
{
    std::optional<QString> type;
    QString serverVersion; // "serverVersion", else "MusicTagVersion", else "version"
    QString version; // the API version the server reports
    std::optional<XmlElement> element;
};

// Checks a reply and reads it. Throws HttpError with an MSErrorInfo when the
// reply is not a Subsonic document or reports an error.
SubsonicResponse readSubsonicResponse(const HttpResponse& response);
// The check alone, for the reply interceptor.
void checkSubsonicReply(const HttpResponse& response);
