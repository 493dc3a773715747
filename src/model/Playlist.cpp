/*
 * Prints a playlist as "Playlist(...)" with its type, server id, item id and name; counts, owner
 * and dates are left out.
 */
#include "model/Playlist.h"

#include "model/EntityText.h"

QString Playlist::debugText() const
{
    entity_text::Builder b(QStringLiteral("Playlist("), u')');
    b.field(u"type", serverType).field(u"serverId", serverId).field(u"itemId", itemId).field(u"name", name);
    return b.finish();
}

QDebug operator<<(QDebug debug, const Playlist& playlist)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << playlist.debugText();
    return debug;
}
