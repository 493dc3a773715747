/*
 * Gives an album its debug text and the keys it is sorted by.
 */
#include "model/Album.h"

#include "model/EntityText.h"
#include "model/SortKeys.h"

QString Album::debugText() const
{
    entity_text::Builder b(QStringLiteral("Album{"), u'}');
    b.field(u"id", id)
        .field(u"title", title)
        .field(u"artists", artists)
        .field(u"year", year)
        .field(u"coverArtId", coverArtId)
        .field(u"duration", duration)
        .field(u"createdTime", createdTime)
        .field(u"artistIds", artistIds)
        .field(u"songCount", songCount);
    return b.finish();
}

Album& albumSortKeys(Album& album)
{
    // The keys are copies derived from title and artists, so they must be computed again after
    // either changes.
    album.titleAlpha = nameSortKey(album.title);
    album.artistAlpha = namesSortKey(album.artists);
    return album;
}

QDebug operator<<(QDebug debug, const Album& album)
{
    // Restores the stream's quoting and spacing when the function ends, so the settings below
    // affect this album alone.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << album.debugText();
    return debug;
}
