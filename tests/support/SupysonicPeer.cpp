/*
 * Finds the test server through the port file in its state folder; a file that cannot be opened
 * counts as no server.
 */
#include "support/SupysonicPeer.h"

#include <QFile>

using namespace Qt::StringLiterals;

QString supysonicStateDir()
{
    const QString fromEnvironment = qEnvironmentVariable("TOLVANE_SUPYSONIC_STATE");
    return fromEnvironment.isEmpty() ? QStringLiteral(TOLVANE_SUPYSONIC_STATE_DIR) : fromEnvironment;
}

int supysonicPeerPort()
{
    QFile file(supysonicStateDir() + u"/port"_s);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Text that is no number converts to 0, the same answer as no file.
    const int port = QString::fromLatin1(file.readAll()).trimmed().toInt();
    return port > 0 ? port : 0;
}

std::optional<QUrl> supysonicPeerUrl()
{
    const int port = supysonicPeerPort();
    if (port == 0)
        return std::nullopt;
    return QUrl(u"http://127.0.0.1:%1"_s.arg(port));
}
