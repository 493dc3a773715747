/*
 * Converts a PageInfo to a map of texts and back, for route queries and for JSON. Both JSON
 * functions go through the map versions, so a new field needs adding only in toQuery() and in the
 * map reader.
 */
#include "core/PageInfo.h"

using namespace Qt::StringLiterals;

QMap<QString, QString> PageInfo::toQuery() const
{
    return {
        { u"type"_s, type },
        { u"pageTitle"_s, pageTitle },
        { u"pageSubTitle"_s, pageSubTitle },
        { u"id"_s, id },
        { u"isSmartPlaylist"_s, isSmartPlaylist ? u"true"_s : u"false"_s },
    };
}

QJsonObject PageInfo::toJson() const
{
    QJsonObject object;
    const QMap<QString, QString> query = toQuery();
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

PageInfo pageInfoFromQuery(const QMap<QString, QString>& query)
{
    PageInfo info;
    info.type = query.value(u"type"_s);
    info.pageTitle = query.value(u"pageTitle"_s);
    info.pageSubTitle = query.value(u"pageSubTitle"_s);
    info.id = query.value(u"id"_s);
    info.isSmartPlaylist = query.value(u"isSmartPlaylist"_s) == u"true"_s;
    return info;
}

PageInfo pageInfoFromQuery(const QJsonObject& query)
{
    QMap<QString, QString> texts;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it) {
        // A JSON true is not a text, so isSmartPlaylist stored as a boolean is dropped here and
        // reads as false.
        if (it.value().isString())
            texts.insert(it.key(), it.value().toString());
    }
    return pageInfoFromQuery(texts);
}
