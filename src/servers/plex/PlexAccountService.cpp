/*
 * Settles the base address of the Plex account service: a stored preference is used when it passes
 * the check, and a refused one is logged redacted and replaced by the default.
 */
#include "servers/plex/PlexAccountService.h"

#include "core/Log.h"
#include "core/Redact.h"
#include "preferences/PreferencesStore.h"

#include <QHostAddress>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace plexaccount {

std::optional<QString> acceptedBaseUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A name that is no IP literal makes a null QHostAddress, which is not loopback, so
    // "localhost" is the one name taken over http.
    const bool loopback = url.host() == u"localhost" || QHostAddress(url.host()).isLoopback();
    if (scheme != u"https" && !(scheme == u"http" && loopback))
        return std::nullopt;
    QString accepted = url.toString();
    if (!accepted.endsWith(u'/'))
        accepted += u'/';
    return accepted;
}

QString baseUrl(const PreferencesStore& store)
{
    const std::optional<QString> stored = store.readText(settingKey.toString());
    if (!stored)
        return defaultBaseUrl.toString();
    if (const std::optional<QString> accepted = acceptedBaseUrl(*stored))
        return *accepted;
    logWarning(u"Plex account service address refused, using the default: "_s + redact(*stored));
    return defaultBaseUrl.toString();
}

} // namespace plexaccount
