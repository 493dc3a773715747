#include "core/Redact.h"

QString redact(const QString &text)
{
    return text;
}

QString redactUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

QByteArray redactHeaderValue(const QByteArray &, const QByteArray &value)
{
    return value;
}
