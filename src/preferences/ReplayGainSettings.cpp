/*
 * Converts the replay gain settings to JSON and back under the same three keys, falling back to
 * the struct's initializers for keys that are not stored. A renamed key must change in both
 * functions.
 */
#include "preferences/ReplayGainSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson ReplayGainSettings::toJson() const
{
    return OrderedJson::object({
        { u"enable"_s, enable },
        { u"preferAlbumGain"_s, preferAlbumGain },
        { u"preAmplification"_s, preAmplification },
    });
}

ReplayGainSettings ReplayGainSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    ReplayGainSettings s;
    s.enable = f.boolean(u"enable"_s, s.enable);
    s.preferAlbumGain = f.boolean(u"preferAlbumGain"_s, s.preferAlbumGain);
    s.preAmplification = f.number(u"preAmplification"_s, s.preAmplification);
    return s;
}
