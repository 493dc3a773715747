/*
 * Writes and reads the single display switch as a JSON object; a missing key leaves it at its
 * default, true.
 */
#include "preferences/DisplaySettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson DisplaySettings::toJson() const
{
    return OrderedJson::object({ { u"autoWakeScreen"_s, autoWakeScreen } });
}

DisplaySettings DisplaySettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    DisplaySettings s;
    s.autoWakeScreen = f.boolean(u"autoWakeScreen"_s, s.autoWakeScreen);
    return s;
}
