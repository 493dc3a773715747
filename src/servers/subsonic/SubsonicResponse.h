#pragma once

#include "servers/http/HttpResponse.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace subsonic {

// One element of a reply: its attributes, its text and its child elements.
struct Element
{
    QString name;
    QList<std::pair<QString, QString>> attributes;
    QString text; // the element's own character data
    QList<Element> children;

    std::optional<QString> attribute(QStringView key) const;
    QString attributeOr(QStringView key, const QString& fallback = {}) const;
    QList<const Element*> childrenNamed(QStringView childName) const;
    const Element* firstChild(QStringView childName) const;
};

} // namespace subsonic

// A good Subsonic reply: the root's type and versions and its first child element.
struct SubsonicResponse
{
    std::optional<QString> type;
    QString serverVersion; // "serverVersion", else "MusicTagVersion", else "version"
    QString version; // the API version the server reports
    std::optional<subsonic::Element> element;
};

// Checks a reply and reads it. Throws HttpError with an MSErrorInfo when the
// reply is not a Subsonic document or reports an error.
SubsonicResponse readSubsonicResponse(const HttpResponse& response);
// The check alone, for the reply interceptor.
void checkSubsonicReply(const HttpResponse& response);
