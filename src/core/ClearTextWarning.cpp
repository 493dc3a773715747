/*
 * Judges from the address text alone, with no name lookup, whether a request leaves the user's
 * network unencrypted. Typed text is completed to a URL and passed to the QUrl overload, which
 * judges literal IPs by range and names by their ending.
 */
#include "core/ClearTextWarning.h"

#include "core/Texts.h"

#include <QCoreApplication>
#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace {

bool ownNetworkAddress(const QHostAddress& address)
{
    if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast())
        return true;
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    for (const auto& [base, bits] : { std::pair { "10.0.0.0", 8 }, std::pair { "172.16.0.0", 12 },
             std::pair { "192.168.0.0", 16 }, std::pair { "100.64.0.0", 10 } }) {
        if (address.isInSubnet(QHostAddress(QString::fromLatin1(base)), bits))
            return true;
    }
    return false;
}

} // namespace

bool crossesNetworkInClear(const QUrl& url)
{
    if (!url.isValid() || url.scheme().compare(u"http"_s, Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    QHostAddress address;
    // Literal addresses must be handled before the name rules: an IPv6 address has no dot and
    // would pass for a single-label name.
    if (address.setAddress(host))
        return !ownNetworkAddress(address);
    if (host == u"localhost"_s || host.endsWith(u".localhost"_s) || host.endsWith(u".local"_s)
        || host.endsWith(u".lan"_s) || !host.contains(u'.'))
        return false;
    return true;
}

bool crossesNetworkInClear(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    const bool schemed
        = text.startsWith(u"http://"_s, Qt::CaseInsensitive) || text.startsWith(u"https://"_s, Qt::CaseInsensitive);
    // Without the added scheme, QUrl would read the host in "nas:8080" as a scheme.
    return crossesNetworkInClear(QUrl(schemed ? text : u"http://"_s + text));
}

QString clearTextCredentialWarning()
{
    return QCoreApplication::translate(
        "ClearTextWarning", "Credentials are sent unencrypted (http) over the internet to this address");
}
