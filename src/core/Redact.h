#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// One place that strips secrets from anything that may reach a log line or a
// user-visible text: user info in URLs, the values of authentication query keys
// and of authentication headers.
QString redact(const QString &text);
QString redactUrl(const QUrl &url);
// The value to show for a header: masked when the header carries a credential.
QByteArray redactHeaderValue(const QByteArray &name, const QByteArray &value);
