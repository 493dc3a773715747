/*
 * Converts a saved play queue to JSON and back. Unlike a record made only of optional settings,
 * reading can reject the whole object, because a partly valid queue could point at the wrong
 * songs. The song ids and page information may be absent.
 */
#include "preferences/SavedPlayQueue.h"

#include "core/JsonFields.h"
#include "core/Numbers.h"

using namespace Qt::StringLiterals;

OrderedJson SavedPlayQueue::toJson() const
{
    OrderedJson page;
    if (pageInfo) {
        page = OrderedJson::object();
        const QMap<QString, QString> query = pageInfo->toQuery();
        // The fixed list sets both the keys and their order. A name the query lacks is still
        // written, with an empty text.
        for (const QString& name : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
            page.insert(name, query.value(name));
    }
    OrderedJson json = OrderedJson::object({
        { u"id"_s, id },
        { u"effectiveIndices"_s, OrderedJson::arrayOf(effectiveIndices, [](int index) { return OrderedJson(index); }) },
        { u"currentIndex"_s, currentIndex },
        { u"position"_s, position },
        { u"playMode"_s, enumIndex(playMode) },
        { u"pageInfo"_s, page },
    });
    // The key is left out for an empty list, and fromJson() reads its absence as an empty list
    // again.
    if (!songIds.isEmpty())
        json.insert(
            u"songIds"_s, OrderedJson::arrayOf(songIds, [](const QString& songId) { return OrderedJson(songId); }));
    return json;
}

SavedPlayQueue SavedPlayQueue::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    SavedPlayQueue queue;
    queue.id = f.text(u"id"_s);
    for (const QJsonValue& item : f.arrayValue(u"effectiveIndices"_s)) {
        const double number = item.toDouble(-1);
        const std::optional<int> index = numberAs<int>(number);
        // Accepts only whole, non-negative numbers that fit an int: 4 passes, while -1, 2.5 and
        // the text "4" fail. fail() must not return, because the next line dereferences the index.
        if (!item.isDouble() || !index || *index < 0 || double(*index) != number)
            f.fail(u"effectiveIndices"_s, u"holds an item that is not an index"_s);
        queue.effectiveIndices.append(*index);
    }
    queue.currentIndex = f.optionalInt32(u"currentIndex"_s);
    // Checked explicitly so that a missing position is an error and not taken as the start of the
    // song.
    if (!f.has(u"position"_s))
        f.fail(u"position"_s, u"missing"_s);
    queue.position = f.integer(u"position"_s);
    queue.playMode = f.enumeration(u"playMode"_s, PlayMode::shuffle);
    queue.pageInfo = pageInfoFromQuery(f.optionalObject(u"pageInfo"_s).value_or(QJsonObject()));
    if (f.has(u"songIds"_s)) {
        for (const QJsonValue& item : f.arrayValue(u"songIds"_s)) {
            if (!item.isString())
                f.fail(u"songIds"_s, u"holds an item that is not a text"_s);
            queue.songIds.append(item.toString());
        }
    }
    return queue;
}
