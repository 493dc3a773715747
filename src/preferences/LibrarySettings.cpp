/*
 * Reads the old single-server record and writes it back without its password and login values.
 * Apart from apiType, fields are taken straight from the QJsonObject, so a value of an odd type
 * costs only its own field. The search history kept by recordSearch travels in the same record.
 */
#include "preferences/LibrarySettings.h"

#include "core/JsonFields.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {
const QString scanTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

std::optional<QString> lenientText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// Numbers use 17 significant digits, enough to restore any double: 5000 gives "5000", 0.1 gives
// "0.10000000000000001". Arrays and objects give an empty text.
QString valueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return QString();
}
} // namespace

void LibrarySettings::recordSearch(const QString& keyword)
{
    // Removing before prepending keeps each keyword once: recording c into a, b, c gives c, a, b.
    searchHistory.removeAll(keyword);
    searchHistory.prepend(keyword);
    // A loop, because fromJson does not cap the list: 14 stored entries plus a new one drop five.
    while (searchHistory.size() > searchHistoryLimit)
        searchHistory.removeLast();
}

OrderedJson LibrarySettings::toJson() const
{
    // An unset scan time is written as the moment of saving, so it reads back as set.
    const QDateTime scanTime = lastScanTime ? *lastScanTime : QDateTime::currentDateTime();
    return OrderedJson::object({
        { u"apiType"_s, enumIndex(apiType) },
        { u"serverType"_s, serverType },
        { u"serverVersion"_s, serverVersion },
        { u"synoConnectId"_s, synoConnectId },
        { u"mainHost"_s, mainHost },
        { u"bakHost"_s, bakHost },
        { u"username"_s, username },
        { u"scanning"_s, scanning },
        { u"songCount"_s, songCount },
        { u"lastScanTime"_s, scanTime.toString(scanTimeFormat) },
        { u"searchHistory"_s, searchHistory },
    });
}

LibrarySettings LibrarySettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    LibrarySettings s;
    s.apiType = f.enumeration<MusicServerType>(u"apiType"_s);
    s.serverType = lenientText(object, u"serverType"_s);
    s.serverVersion = lenientText(object, u"serverVersion"_s);
    s.synoConnectId = lenientText(object, u"synoConnectId"_s);
    s.mainHost = lenientText(object, u"mainHost"_s);
    s.bakHost = lenientText(object, u"bakHost"_s);
    const QJsonObject loginInfo = object.value(u"loginInfo"_s).toObject();
    for (auto it = loginInfo.constBegin(); it != loginInfo.constEnd(); ++it) {
        // Nulls are skipped, so a login object holding only nulls leaves loginInfo empty and does
        // not count as a secret in holdsSecrets.
        if (!it.value().isNull() && !it.value().isUndefined())
            s.loginInfo.insert(it.key(), valueText(it.value()));
    }
    s.username = lenientText(object, u"username"_s);
    s.password = lenientText(object, u"password"_s);
    s.scanning = object.value(u"scanning"_s).toBool(false);
    const QJsonValue songCount = object.value(u"songCount"_s);
    // The count may be stored as text: "1200" gives 1200, and text that is no integer gives 0.
    s.songCount = songCount.isString() ? songCount.toString().toInt() : songCount.toInt(0);
    if (const auto scanTime = lenientText(object, u"lastScanTime"_s)) {
        const QDateTime parsed = QDateTime::fromString(*scanTime, scanTimeFormat);
        // Text that does not fit the format leaves the time unset.
        if (parsed.isValid())
            s.lastScanTime = parsed;
    }
    for (const QJsonValue& item : object.value(u"searchHistory"_s).toArray()) {
        if (item.isString())
            s.searchHistory.append(item.toString());
    }
    return s;
}
