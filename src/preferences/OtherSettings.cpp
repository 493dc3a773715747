/*
 * Writes and reads the optional debug switch.
 */
#include "preferences/OtherSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson OtherSettings::toJson() const
{
    return OrderedJson::object({ { u"debugMode"_s, debugMode } });
}

OtherSettings OtherSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    OtherSettings s;
    // No fallback is passed below, so a missing key skips the read and debugMode stays unset.
    if (f.has(u"debugMode"_s))
        s.debugMode = f.boolean(u"debugMode"_s);
    return s;
}
