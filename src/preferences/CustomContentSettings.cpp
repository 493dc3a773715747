/*
 * Maps the three optional custom texts to and from JSON under matching key names. A key missing
 * from the stored object leaves its member unset, which stays distinct from a text the user
 * emptied.
 */
#include "preferences/CustomContentSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson CustomContentSettings::toJson() const
{
    return OrderedJson::object({
        { u"lyricEndingTips"_s, lyricEndingTips },
        { u"listEndingTips"_s, listEndingTips },
        { u"hitokotoForList"_s, hitokotoForList },
    });
}

CustomContentSettings CustomContentSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    CustomContentSettings s;
    s.lyricEndingTips = f.optionalText(u"lyricEndingTips"_s);
    s.listEndingTips = f.optionalText(u"listEndingTips"_s);
    s.hitokotoForList = f.optionalTextList(u"hitokotoForList"_s);
    return s;
}
