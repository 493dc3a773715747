/*
 * Writes and reads the local network flag as a JSON object; a missing key leaves the member's
 * initial value in place.
 */
#include "preferences/PermissionSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson PermissionSettings::toJson() const
{
    return OrderedJson::object({ { u"localNetwork"_s, localNetwork } });
}

PermissionSettings PermissionSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    PermissionSettings s;
    s.localNetwork = f.boolean(u"localNetwork"_s, s.localNetwork);
    return s;
}
