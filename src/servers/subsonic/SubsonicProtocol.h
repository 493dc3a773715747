#pragma once

#include "core/Enums.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Small pure pieces of the Subsonic REST protocol shared by the Subsonic client
// and the Subsonic-interface calls of the Navidrome client.
namespace subsonic {

// The protocol version the clients announce in "v".
inline constexpr QStringView apiVersion = u"1.15.0";

// Each UTF-8 byte of the password as two lowercase hexadecimal digits.
QString hexPassword(const QString& password);

struct ErrorKind
{
    MSExceptionType type;
    QString code;
};
// The kind and code text of a server error code ("10", "40", ...); any other
// code, the empty one included, is a server error carrying that code.
ErrorKind errorKindForCode(const QString& code);

// Whether a reported API version ("1.10.2") is older than major.minor.patch.
// Unreadable versions count as not older: only a version the server states
// changes how the client talks to it.
bool apiVersionBelow(const QString& version, int major, int minor, int patch = 0);

// The text of the first heading or paragraph of an HTML error page, or none
// when the body is not such a page.
std::optional<QString> htmlErrorMessage(const QByteArray& body);

} // namespace subsonic
