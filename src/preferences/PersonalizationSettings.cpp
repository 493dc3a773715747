/*
 * Converts the personalization record to an ordered JSON object and back. Both directions spell
 * out the same key names, so a field added or renamed on one side only would no longer survive a
 * save followed by a load.
 */
#include "preferences/PersonalizationSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson PersonalizationSettings::toJson() const
{
    return OrderedJson::object({
        { u"autoOpenPlayingPage"_s, autoOpenPlayingPage },
        { u"allowPlayWithOtherApps"_s, allowPlayWithOtherApps },
        { u"showHomeSuggestion"_s, showHomeSuggestion },
        { u"homeSuggestionType"_s, enumIndex(homeSuggestionType) },
        { u"artistGrid"_s, artistGrid },
        { u"showTitleInControlBar"_s, showTitleInControlBar },
        { u"doubleClickToPlay"_s, doubleClickToPlay },
        { u"rewindSeconds"_s, rewindSeconds },
        { u"tvMode"_s, tvMode },
    });
}

// Begins with a default record and passes each field's own value as the fallback, so the defaults
// are written down only in the struct. With no "rewindSeconds" in the object, for example, the 15
// set there stays.
PersonalizationSettings PersonalizationSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    PersonalizationSettings s;
    s.autoOpenPlayingPage = f.boolean(u"autoOpenPlayingPage"_s, s.autoOpenPlayingPage);
    s.allowPlayWithOtherApps = f.boolean(u"allowPlayWithOtherApps"_s, s.allowPlayWithOtherApps);
    s.showHomeSuggestion = f.boolean(u"showHomeSuggestion"_s, s.showHomeSuggestion);
    s.homeSuggestionType = f.enumeration(u"homeSuggestionType"_s, s.homeSuggestionType);
    s.artistGrid = f.boolean(u"artistGrid"_s, s.artistGrid);
    s.showTitleInControlBar = f.boolean(u"showTitleInControlBar"_s, s.showTitleInControlBar);
    s.doubleClickToPlay = f.boolean(u"doubleClickToPlay"_s, s.doubleClickToPlay);
    s.rewindSeconds = f.int32(u"rewindSeconds"_s, s.rewindSeconds);
    s.tvMode = f.boolean(u"tvMode"_s, s.tvMode);
    return s;
}
