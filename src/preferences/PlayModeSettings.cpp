/*
 * Maps page types to play mode fields and converts the group to and from JSON. Reading and
 * changing a mode both go through one lookup, so they cannot disagree about which field a page
 * type uses. fromJson() falls back to the member initializers, while groupAbsent() overwrites
 * them, which keeps the two kinds of default apart.
 */
#include "preferences/PlayModeSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

namespace {
// Returns a pointer into the given record, valid only as long as that record, or null for a page
// type with no field. A new kind of list needs a branch here before its mode can be stored.
PlayMode* fieldFor(PlayModeSettings& s, const QString& pageType)
{
    if (pageType == u"all_music")
        return &s.allSong;
    if (pageType == u"local_music")
        return &s.localSong;
    if (pageType == u"starred_music")
        return &s.starredSong;
    if (pageType == u"suggest")
        return &s.suggestSong;
    if (pageType == u"album" || pageType == u"song_list")
        return &s.albumSong;
    if (pageType == u"folder")
        return &s.folderSong;
    if (pageType == u"artist_song")
        return &s.artistSong;
    return nullptr;
}
} // namespace

PlayMode PlayModeSettings::playModeFor(const QString& pageType) const
{
    // The lookup takes a mutable record so that the setter can share it; the cast is sound because
    // the pointer is only read here.
    const PlayMode* field = fieldFor(const_cast<PlayModeSettings&>(*this), pageType);
    return field ? *field : PlayMode::all;
}

bool PlayModeSettings::setPlayModeFor(const QString& pageType, PlayMode mode)
{
    PlayMode* field = fieldFor(*this, pageType);
    if (!field)
        return false;
    *field = mode;
    return true;
}

// Lists every mode field by hand, since the initializers say shuffle. A field left out of the list
// would start shuffled even with no stored group.
PlayModeSettings PlayModeSettings::groupAbsent()
{
    PlayModeSettings s;
    for (PlayMode* field :
        { &s.allSong, &s.localSong, &s.starredSong, &s.suggestSong, &s.albumSong, &s.folderSong, &s.artistSong })
        *field = PlayMode::all;
    return s;
}

OrderedJson PlayModeSettings::toJson() const
{
    return OrderedJson::object({
        { u"loopMode"_s, loopMode },
        { u"allSong"_s, enumIndex(allSong) },
        { u"localSong"_s, enumIndex(localSong) },
        { u"starredSong"_s, enumIndex(starredSong) },
        { u"suggestSong"_s, enumIndex(suggestSong) },
        { u"albumSong"_s, enumIndex(albumSong) },
        { u"folderSong"_s, enumIndex(folderSong) },
        { u"artistSong"_s, enumIndex(artistSong) },
    });
}

PlayModeSettings PlayModeSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    PlayModeSettings s;
    s.loopMode = f.boolean(u"loopMode"_s, s.loopMode);
    s.allSong = f.enumeration(u"allSong"_s, s.allSong);
    s.localSong = f.enumeration(u"localSong"_s, s.localSong);
    s.starredSong = f.enumeration(u"starredSong"_s, s.starredSong);
    s.suggestSong = f.enumeration(u"suggestSong"_s, s.suggestSong);
    s.albumSong = f.enumeration(u"albumSong"_s, s.albumSong);
    s.folderSong = f.enumeration(u"folderSong"_s, s.folderSong);
    s.artistSong = f.enumeration(u"artistSong"_s, s.artistSong);
    return s;
}
