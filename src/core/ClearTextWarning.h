#pragma once

#include <QString>
#include <QUrl>

// Does a request to this address travel unencrypted beyond the user's own
// network? True for plain http to a host that is neither loopback nor a
// private or link-local address (a single-label name or one ending in ".local"
// or ".lan" counts as the user's own network).
bool crossesNetworkInClear(const QUrl& url);
// The same for a typed address; "host:port" without a scheme counts as http.
bool crossesNetworkInClear(const QString& address);

// The warning shown next to an address that sends credentials that way.
QString clearTextCredentialWarning();
