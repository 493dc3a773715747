/*
 * Decides what the songs page offers for a source type and server: which controls work, which menu
 * entries, filters and sorts are listed, and which title and queue id the page carries. The
 * functions keep no state, so they can be called in any order. songsPageControls is the base: the
 * filter menu and the "More" menu call it with their own arguments and copy its flags into their
 * entries. An entry can be left out of a menu altogether or be listed but disabled, and the two
 * are decided separately. The option lists build a complete filter per row and tick the row that
 * equals the current one.
 */
#include "browse/SongsPageRules.h"

#include <QCoreApplication>

#include "core/Texts.h"
#include "servers/ServerKinds.h"

using namespace Qt::StringLiterals;

namespace {

// The comparison is exact and case-sensitive, so a type spelled differently matches nothing and
// falls to the caller's default.
bool isOneOf(const QString& type, std::initializer_list<const char16_t*> kinds)
{
    for (const char16_t* kind : kinds) {
        if (type == QStringView(kind))
            return true;
    }
    return false;
}

// Null stands for an unknown server kind, and each caller must choose what that means:
// songSortOptions then offers the server-dependent sorts, while showsAlbumRating answers false.
const ServerAbilities* abilitiesOf(std::optional<MusicServerType> kind)
{
    return kind ? &serverKind(*kind).abilities : nullptr;
}

// Type and value must both match. Comparing the type alone would tick all five star rows as soon
// as one star filter is set.
bool sameFilter(const std::optional<LibraryFilter>& current, const LibraryFilter& filter)
{
    return current && current->type == filter.type && current->value == filter.value;
}

bool filterOfType(const std::optional<LibraryFilter>& current, FilterType type)
{
    return current && current->type == type;
}

} // namespace

SongsPageControls songsPageControls(const QString& type, const std::optional<SongsPageServer>& server)
{
    SongsPageControls c;
    if (!server)
        return c;
    const ServerAbilities& can = serverKind(server->kind).abilities;
    const bool songList = type == u"song_list"_s;
    const bool folder = type == u"folder"_s;
    // The kinds whose lists are filtered on this device even in direct mode.
    const bool filteredHere = isOneOf(type, { u"local_music", u"suggest", u"folder" });
    // In library mode the server's direct abilities play no part; only sorting a playlist still
    // depends on the server. A "song_list" therefore gets no search and no filter menu, and its
    // sort menu follows sortsPlaylists.
    if (!server->direct) {
        c.searchFieldEnabled = !songList;
        c.filterMenuEnabled = !folder && !songList;
        c.multipleVersionsFilterEnabled = true;
        c.decadeFilterEnabled = true;
        c.fileTypeFilterEnabled = true;
        c.sortMenuEnabled = !folder && (!songList || can.sortsPlaylists);
        return c;
    }
    // Playlists and folders are ruled out before the ability sets are asked, so listing them in
    // such a set would not switch these controls on.
    c.searchFieldEnabled = !songList && can.directSongSearch.has(type);
    c.filterMenuEnabled = !folder && !songList && can.directSongFilter.has(type);
    // These three flags do not take filterMenuEnabled into account: for "folder" they are true
    // while the menu itself is off, so a caller has to check both. For "all_music" in direct mode,
    // multiple versions is off and the other two follow the server's abilities.
    c.multipleVersionsFilterEnabled = filteredHere;
    c.decadeFilterEnabled = filteredHere || can.directDecadeFilter;
    c.fileTypeFilterEnabled = filteredHere || can.directFileTypeFilter;

    if (folder)
        c.sortMenuEnabled = false;
    else if (songList)
        c.sortMenuEnabled = can.sortsPlaylists;
    else
        c.sortMenuEnabled = can.directSongSort.has(type);
    return c;
}

QList<SongsPageEntry> songsFilterMenu(
    const QString& type, const std::optional<SongsPageServer>& server, const std::optional<LibraryFilter>& current)
{
    const SongsPageControls controls = songsPageControls(type, server);
    // Without a server the rating entry is still listed, although songsPageControls has every flag
    // off in that case.
    const bool ratingFilter = !server || serverKind(server->kind).abilities.songRatingFilter;
    QList<SongsPageEntry> entries;
    // A filter already in force is disabled here rather than ticked; "clear" is the entry that
    // removes it.
    entries.append({ u"starred"_s, QCoreApplication::translate("SongsPageRules", "Starred"),
        !filterOfType(current, FilterType::favorite) });
    // Two separate reasons disable this entry: the filter is already in force, or the list cannot
    // be filtered this way.
    entries.append({ u"multipleVersions"_s, QCoreApplication::translate("SongsPageRules", "Multiple Versions"),
        !filterOfType(current, FilterType::multipleVersions) && controls.multipleVersionsFilterEnabled });
    if (ratingFilter)
        entries.append({ u"rating"_s, QCoreApplication::translate("SongsPageRules", "Filter by Rating") });
    entries.append({ u"decade"_s, QCoreApplication::translate("SongsPageRules", "Filter by Decade"),
        controls.decadeFilterEnabled });
    entries.append({ u"fileType"_s, QCoreApplication::translate("SongsPageRules", "Filter by File Type"),
        controls.fileTypeFilterEnabled });
    // Clearing is possible whenever there is a current filter, whatever its type, even one that no
    // entry of this menu sets.
    entries.append({ u"clear"_s, QCoreApplication::translate("SongsPageRules", "Clear Filter"), current.has_value() });
    return entries;
}

QList<SongsFilterOption> ratingFilterOptions(const std::optional<LibraryFilter>& current)
{
    QList<SongsFilterOption> options;
    for (int stars = 5; stars >= 1; --stars) {
        const LibraryFilter filter = LibraryFilter::stars(stars);
        options.append({ QString::number(stars) + QCoreApplication::translate("SongsPageRules", " Stars"), filter,
            sameFilter(current, filter) });
    }
    // Unrated is the star filter with value 0. It stays outside the loop because its label carries
    // no number.
    const LibraryFilter unrated = LibraryFilter::stars(0);
    options.append({ QCoreApplication::translate("SongsPageRules", "Unrated"), unrated, sameFilter(current, unrated) });
    return options;
}

QList<SongsFilterOption> decadeFilterOptions(int currentYear, const std::optional<LibraryFilter>& current)
{
    QList<SongsFilterOption> options;
    // Integer division drops the last digit: 2024 / 10 * 10 gives 2020, so the rows run from
    // 2020-2029 down to 1970-1979, six in all. A year before 1970 gives an empty list.
    for (int first = currentYear / 10 * 10; first >= 1970; first -= 10) {
        const LibraryFilter filter = LibraryFilter::decade({ first, first + 9 });
        options.append({ QString::number(first) + QCoreApplication::translate("SongsPageRules", " Decade"), filter,
            sameFilter(current, filter) });
    }
    return options;
}

QList<SongsFilterOption> fileTypeFilterOptions(const std::optional<LibraryFilter>& current)
{
    QList<SongsFilterOption> options;
    for (const QString& type :
        { u"AAC"_s, u"APE"_s, u"FLAC"_s, u"M4A"_s, u"MP3"_s, u"MP4"_s, u"OGG"_s, u"OPUS"_s, u"WAV"_s, u"WMA"_s }) {
        // The untranslated label doubles as the filter value, so changing the spelling of a type
        // here also changes what is filtered for and which stored filter gets ticked.
        const LibraryFilter filter = LibraryFilter::fileType(type);
        options.append({ type, filter, sameFilter(current, filter) });
    }
    return options;
}

QList<SongsSortOption> songSortOptions(const QString& type, std::optional<MusicServerType> kind)
{
    // With no server kind the pointer is null, and the checks below then keep the add time and
    // star time sorts instead of dropping them.
    const ServerAbilities* can = abilitiesOf(kind);
    const bool songList = type == u"song_list"_s;
    QList<SongsSortOption> options;
    if (!can || can->sortsByAddTime) {
        // A playlist's "add time" is its own order.
        options.append({ QCoreApplication::translate("SongsPageRules", "Sort by Add Time"),
            songList ? SortType::idAsc : SortType::addTimeAsc });
        options.append({ QCoreApplication::translate("SongsPageRules", "Sort by Add Time Descending"),
            songList ? SortType::idDesc : SortType::addTimeDesc });
    }
    // Star time is offered on the starred list only, and there only if the server can sort by it
    // or is unknown.
    if (type == u"starred_music"_s && (!can || can->sortsByStarTime)) {
        options.append({ QCoreApplication::translate("SongsPageRules", "Sort by Star Time"), SortType::starTimeAsc });
        options.append(
            { QCoreApplication::translate("SongsPageRules", "Sort by Star Time Descending"), SortType::starTimeDesc });
    }
    options.append({ QCoreApplication::translate("SongsPageRules", "Sort by Song Name"), SortType::nameAsc });
    options.append(
        { QCoreApplication::translate("SongsPageRules", "Sort by Song Name Descending"), SortType::nameDesc });
    options.append({ QCoreApplication::translate("SongsPageRules", "Sort by Album Name"), SortType::albumAsc });
    // An album page ends its list with the ascending album sort; the descending one and both
    // artist sorts are for the other types.
    if (type != u"album"_s) {
        options.append(
            { QCoreApplication::translate("SongsPageRules", "Sort by Album Name Descending"), SortType::albumDesc });
        options.append({ QCoreApplication::translate("SongsPageRules", "Sort by Artist"), SortType::artistAsc });
        options.append(
            { QCoreApplication::translate("SongsPageRules", "Sort by Artist Descending"), SortType::artistDesc });
    }
    return options;
}

QList<SongsPageEntry> songListMenuItems(
    const QString& type, const std::optional<SongsPageServer>& server, bool albumLoaded, bool albumStarred)
{
    const SongsPageControls controls = songsPageControls(type, server);
    const bool songList = type == u"song_list"_s;
    QList<SongsPageEntry> entries;
    // The server decides whether the entry exists, while type and loading state decide whether it
    // can be used. On a playlist it is therefore listed but disabled.
    if (!server || serverKind(server->kind).abilities.favourites) {
        entries.append({ u"favorite"_s,
            albumStarred ? QCoreApplication::translate("SongsPageRules", "Remove from Favorites")
                         : QCoreApplication::translate("SongsPageRules", "Add to Favorites"),
            type == u"album"_s && albumLoaded });
    }
    entries.append({ u"downloadAll"_s, QCoreApplication::translate("SongsPageRules", "Download All") });
    entries.append(
        { u"sort"_s, QCoreApplication::translate("SongsPageRules", "Sort Method"), controls.sortMenuEnabled });
    if (type == u"suggest"_s)
        entries.append(
            { u"suggestionSize"_s, QCoreApplication::translate("SongsPageRules", "Adjust Recommendation Count") });
    if (songList) {
        entries.append({ u"rename"_s, QCoreApplication::translate("SongsPageRules", "Rename Playlist") });
        // Import needs library mode or no server at all; in direct mode the entry stays visible
        // but disabled.
        entries.append({ u"importPlaylist"_s, QCoreApplication::translate("SongsPageRules", "Import Playlist"),
            !server || !server->direct });
    }
    entries.append({ u"exportPlaylist"_s, QCoreApplication::translate("SongsPageRules", "Export Playlist") });
    // The values after the label fill enabled, checked and destructive by position, so reordering
    // the fields of SongsPageEntry would silently change their meaning here.
    if (songList)
        entries.append(
            { u"delete"_s, QCoreApplication::translate("SongsPageRules", "Delete Playlist"), true, false, true });
    entries.append({ u"deleteAll"_s, QCoreApplication::translate("SongsPageRules", "Delete File"), true, false, true });
    return entries;
}

bool songListMenuHeaderRefreshes(const QString& type)
{
    return isOneOf(type, { u"starred_music", u"suggest", u"song_list" });
}

QList<std::pair<int, QString>> dailyCountOptions()
{
    QList<std::pair<int, QString>> options;
    for (int count : { 50, 100, 150, 200 })
        options.append({ count, QString::number(count) + QCoreApplication::translate("SongsPageRules", " ") });
    return options;
}

// Types with a single list use the type alone as key; the others append their id, so album 42
// gives "album=42" and two albums never share a key. An unlisted type gives an empty string.
QString songsPageQueueKey(const PageInfo& info)
{
    if (isOneOf(info.type, { u"all_music", u"local_music", u"starred_music" }))
        return info.type;
    if (isOneOf(info.type, { u"suggest", u"album", u"song_list", u"folder" }))
        return info.type + u"="_s + info.id;
    return {};
}

QString songsPageBarTitle(const QString& type, bool headerCollapsed, const QString& pageTitle)
{
    // The collapsed header is tested first, so the page's own title wins for every type, folders
    // included.
    if (headerCollapsed)
        return pageTitle;
    if (type == u"folder"_s)
        return QCoreApplication::translate("SongsPageRules", "Folders");
    return QCoreApplication::translate("SongsPageRules", "Playlist");
}

bool showsAlbumRating(std::optional<MusicServerType> kind)
{
    const ServerAbilities* can = abilitiesOf(kind);
    // An unknown server kind hides the rating bar, since the null check comes before the ability
    // is read.
    return can && can->ratesAlbumsAndArtists;
}
