/*
 * Converts a HostInfo to and from JSON and prints it for debugging.
 */
#include "model/HostInfo.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson HostInfo::toJson() const
{
    return OrderedJson::object({ { u"url"_s, url }, { u"canModify"_s, canModify } });
}

// A line read from bare text is written back by toJson as an object with canModify false, so it
// stays locked when read again.
std::optional<HostInfo> HostInfo::fromJson(const QJsonValue& value)
{
    if (value.isString())
        return HostInfo { value.toString(), false };
    if (!value.isObject())
        return std::nullopt;
    // An object without canModify gives an editable line.
    const JsonFields fields(value.toObject());
    return HostInfo { fields.text(u"url"_s), fields.boolean(u"canModify"_s, true) };
}

QDebug operator<<(QDebug debug, const HostInfo& host)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "HostInfo{url: " << host.url << ", canModify: " << (host.canModify ? "true" : "false")
                              << "}";
    return debug;
}
