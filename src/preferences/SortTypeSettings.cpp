/*
 * Maps page-type names to the sort orders of one settings group, and turns that group into JSON
 * and back. Both lookups share one chain of comparisons, so the writable pointer and the read-only
 * copy cannot disagree. Writing and reading pair up by key text: a key changed on one side alone
 * would lose the saved order.
 */
#include "preferences/SortTypeSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

// The pointer aims into this object, so a write through it changes the setting in place, and it
// must not outlive the object. Matching is exact: "album" gives albumSongSortType, not
// albumSortType, which like artistSortType has no page type here.
SortType* SortTypeSettings::songSortTypeFor(const QString& pageType)
{
    if (pageType == u"all_music")
        return &allSongSortType;
    if (pageType == u"local_music")
        return &localSongSortType;
    if (pageType == u"starred_music")
        return &starredSongSortType;
    if (pageType == u"suggest")
        return &suggestSongSortType;
    if (pageType == u"album")
        return &albumSongSortType;
    if (pageType == u"song_list")
        return &songListSongSortType;
    if (pageType == u"folder")
        return &folderSortType;
    if (pageType == u"genre")
        return &genreSortType;
    return nullptr;
}

std::optional<SortType> SortTypeSettings::songSortTypeOf(const QString& pageType) const
{
    // The cast only lets a const method reuse the lookup; nothing is written through the pointer,
    // and the value is copied out.
    SortType* field = const_cast<SortTypeSettings*>(this)->songSortTypeFor(pageType);
    return field ? std::optional<SortType>(*field) : std::nullopt;
}

OrderedJson SortTypeSettings::toJson() const
{
    return OrderedJson::object({
        { u"albumSortType"_s, enumIndex(albumSortType) },
        { u"artistSortType"_s, enumIndex(artistSortType) },
        { u"allSongSortType"_s, enumIndex(allSongSortType) },
        { u"localSongSortType"_s, enumIndex(localSongSortType) },
        { u"starredSongSortType"_s, enumIndex(starredSongSortType) },
        { u"suggestSongSortType"_s, enumIndex(suggestSongSortType) },
        { u"albumSongSortType"_s, enumIndex(albumSongSortType) },
        { u"songListSongSortType"_s, enumIndex(songListSongSortType) },
        { u"folderSortType"_s, enumIndex(folderSortType) },
        { u"genreSortType"_s, enumIndex(genreSortType) },
    });
}

SortTypeSettings SortTypeSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    // A fresh object supplies the fallbacks passed below, so the defaults are kept in one place,
    // the member initialisers.
    SortTypeSettings s;
    s.albumSortType = f.enumeration(u"albumSortType"_s, s.albumSortType);
    s.artistSortType = f.enumeration(u"artistSortType"_s, s.artistSortType);
    s.allSongSortType = f.enumeration(u"allSongSortType"_s, s.allSongSortType);
    s.localSongSortType = f.enumeration(u"localSongSortType"_s, s.localSongSortType);
    s.starredSongSortType = f.enumeration(u"starredSongSortType"_s, s.starredSongSortType);
    s.suggestSongSortType = f.enumeration(u"suggestSongSortType"_s, s.suggestSongSortType);
    s.albumSongSortType = f.enumeration(u"albumSongSortType"_s, s.albumSongSortType);
    s.songListSongSortType = f.enumeration(u"songListSongSortType"_s, s.songListSongSortType);
    s.folderSortType = f.enumeration(u"folderSortType"_s, s.folderSortType);
    s.genreSortType = f.enumeration(u"genreSortType"_s, s.genreSortType);
    return s;
}
