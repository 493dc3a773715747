/*
 * Converts the streaming and download choices to and from JSON and supplies the values used when
 * the group is missing. Reading takes its fallbacks from the member initialisers, except for the
 * song type list and the last path. The list has two separate states, empty and none, and both the
 * missing-group case and the writer keep them apart.
 */
#include "preferences/TransformSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

TransformSettings TransformSettings::groupAbsent()
{
    TransformSettings s;
    // The initialiser holds an empty list, so it has to be cleared explicitly to give none for a
    // group that was never stored.
    s.autoDownloadSongTypes.reset();
    return s;
}

OrderedJson TransformSettings::toJson() const
{
    return OrderedJson::object({
        { u"forceOfflineMode"_s, forceOfflineMode },
        { u"allowMobileStream"_s, allowMobileStream },
        { u"ngOnlineAudioQuality"_s, enumIndex(ngOnlineAudioQuality) },
        { u"wifiOnlineAudioQuality"_s, enumIndex(wifiOnlineAudioQuality) },
        { u"transcodeFormats"_s, enumIndex(transcodeFormats) },
        { u"saveWhenStreaming"_s, saveWhenStreaming },
        { u"autoDownloadSongTypes"_s, autoDownloadSongTypes },
        { u"autoDownloadAudioQuality"_s, enumIndex(autoDownloadAudioQuality) },
        { u"downloadLimit"_s, downloadLimit },
        { u"lastDownloadAudioQuality"_s, enumIndex(lastDownloadAudioQuality) },
        { u"lastDownloadPath"_s, lastDownloadPath },
    });
}

TransformSettings TransformSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    TransformSettings s;
    s.forceOfflineMode = f.boolean(u"forceOfflineMode"_s, s.forceOfflineMode);
    s.allowMobileStream = f.boolean(u"allowMobileStream"_s, s.allowMobileStream);
    s.ngOnlineAudioQuality = f.enumeration(u"ngOnlineAudioQuality"_s, s.ngOnlineAudioQuality);
    s.wifiOnlineAudioQuality = f.enumeration(u"wifiOnlineAudioQuality"_s, s.wifiOnlineAudioQuality);
    s.transcodeFormats = f.enumeration(u"transcodeFormats"_s, s.transcodeFormats);
    s.saveWhenStreaming = f.boolean(u"saveWhenStreaming"_s, s.saveWhenStreaming);
    // No fallback is passed, and the result replaces the initialiser's empty list whatever was
    // stored.
    s.autoDownloadSongTypes = f.textList(u"autoDownloadSongTypes"_s);
    s.autoDownloadAudioQuality = f.enumeration(u"autoDownloadAudioQuality"_s, s.autoDownloadAudioQuality);
    s.downloadLimit = f.int32(u"downloadLimit"_s, s.downloadLimit);
    s.lastDownloadAudioQuality = f.enumeration(u"lastDownloadAudioQuality"_s, s.lastDownloadAudioQuality);
    // Stays empty until a path has been stored; there is no default folder to fall back on.
    s.lastDownloadPath = f.optionalText(u"lastDownloadPath"_s);
    return s;
}
