/*
 * Stores the window's width and height as two independent optionals, so one may be present without
 * the other and neither gets a default here.
 */
#include "preferences/WindowFrameSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson WindowFrameSettings::toJson() const
{
    return OrderedJson::object({ { u"width"_s, width }, { u"height"_s, height } });
}

WindowFrameSettings WindowFrameSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    WindowFrameSettings s;
    s.width = f.optionalNumber(u"width"_s);
    s.height = f.optionalNumber(u"height"_s);
    return s;
}
