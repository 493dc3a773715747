#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>

// One place that strips secrets from anything that may reach a log line or a
// user-visible text: user info in URLs, the values of authentication query keys
// (u, p, t, s, X-Plex-Token, api_key, _sid, token, sign, salt, appid, key) and of authentication headers
// (Authorization, Cookie, Set-Cookie, X-Emby-Token, X-Plex-Token,
// x-nd-authorization). Masked values read "***"; everything else is kept as it is.

// Any free text: URLs anywhere in it (the network layer's error texts quote them
// whole) and "Header: value" lines.
QString redact(const QString& text);
QString redactUrl(const QUrl& url);
// The value to show for a header: masked when the header carries a credential.
QByteArray redactHeaderValue(const QByteArray& name, const QByteArray& value);

bool isSecretQueryKey(QStringView key);
bool isSecretHeader(QByteArrayView name);

// The text of a caught exception with secrets removed, for a log line or an error state.
QString describeError(std::exception_ptr error);
