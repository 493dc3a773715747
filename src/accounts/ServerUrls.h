#pragma once

#include "core/Enums.h"

#include <QList>
#include <QString>
#include <QUrl>

// The ports a server of the kind listens on when the user gives none.
struct DefaultPorts
{
    int http;
    int https;
};
DefaultPorts defaultPorts(MusicServerType kind);

// Does the text start with "http://" or "https://" (in any case)?
bool hasWebScheme(const QString& text);

// The addresses worth trying for what the user typed: the text as given (with
// http and with https when it has no scheme), each followed by a copy on the
// kind's default port when the text names no port and the default differs from
// the scheme's own. The http ones come first. A text that is not a URL with a
// host gives nothing.
QList<QUrl> buildCandidateUrls(const QString& text, MusicServerType kind);

// The form a host line is stored in: with a scheme and ending with "/".
QString normaliseServerUrl(const QString& text);

// Does the typed address carry a user name or password ("user:pass@host")?
bool hasUserInfo(const QString& text);
