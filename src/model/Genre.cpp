/*
 * Writes a Genre as JSON or debug text and fills its sort key. genreSortKeys works on the genre in
 * place and returns the same object, so calls can be chained.
 */
#include "model/Genre.h"

#include "model/EntityText.h"
#include "model/SortKeys.h"

// The key names differ from the fields: id is written as "itemId" and name as "title". nameAlpha
// is left out.
OrderedJson Genre::toJson() const
{
    return OrderedJson::object({
        { QStringLiteral("serverType"), serverType },
        { QStringLiteral("serverId"), serverId },
        { QStringLiteral("sectionId"), sectionId },
        { QStringLiteral("itemId"), id },
        { QStringLiteral("title"), name },
        { QStringLiteral("songCount"), songCount },
        { QStringLiteral("albumCount"), albumCount },
    });
}

Genre& genreSortKeys(Genre& genre)
{
    // Not updated by itself: call this again after changing the name.
    genre.nameAlpha = nameSortKey(genre.name);
    return genre;
}

QDebug operator<<(QDebug debug, const Genre& genre)
{
    QDebugStateSaver saver(debug);
    entity_text::Builder b(QStringLiteral("Genre{"), u'}');
    b.field(u"type", genre.serverType)
        .field(u"serverId", genre.serverId)
        .field(u"id", genre.id)
        .field(u"name", genre.name)
        .field(u"songCount", genre.songCount)
        .field(u"albumCount", genre.albumCount);
    debug.noquote().nospace() << b.finish();
    return debug;
}
