#include "browse/SongsPageRules.h"

#include "core/Texts.h"
#include "servers/ServerKinds.h"

using namespace Qt::StringLiterals;

namespace {

bool isOneOf(const QString& type, std::initializer_list<const char16_t*> kinds)
{
    for (const char16_t* kind : kinds) {
        if (type == QStringView(kind))
            return true;
    }
    return false;
}

const ServerAbilities* abilitiesOf(std::optional<MusicServerType> kind)
{
    return kind ? &serverKind(*kind).abilities : nullptr;
}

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
    if (!server->direct) {
        c.searchFieldEnabled = !songList;
        c.filterMenuEnabled = !folder && !songList;
        c.multipleVersionsFilterEnabled = true;
        c.decadeFilterEnabled = true;
        c.fileTypeFilterEnabled = true;
        c.sortMenuEnabled = !folder && (!songList || can.sortsPlaylists);
        return c;
    }
    c.searchFieldEnabled = !songList && can.directSongSearch.has(type);
    c.filterMenuEnabled = !folder && !songList && can.directSongFilter.has(type);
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
    const bool ratingFilter = !server || serverKind(server->kind).abilities.songRatingFilter;
    QList<SongsPageEntry> entries;
    entries.append({ u"starred"_s, pickText(u"Starred"_s, u"已收藏"_s), !filterOfType(current, FilterType::favorite) });
    entries.append({ u"multipleVersions"_s, pickText(u"Multiple Versions"_s, u"多版本"_s),
        !filterOfType(current, FilterType::multipleVersions) && controls.multipleVersionsFilterEnabled });
    if (ratingFilter)
        entries.append({ u"rating"_s, pickText(u"Filter by Rating"_s, u"按评分筛选"_s) });
    entries.append({ u"decade"_s, pickText(u"Filter by Decade"_s, u"按年代筛选"_s), controls.decadeFilterEnabled });
    entries.append(
        { u"fileType"_s, pickText(u"Filter by File Type"_s, u"按文件类型筛选"_s), controls.fileTypeFilterEnabled });
    entries.append({ u"clear"_s, pickText(u"Clear Filter"_s, u"清除筛选"_s), current.has_value() });
    return entries;
}

QList<SongsFilterOption> ratingFilterOptions(const std::optional<LibraryFilter>& current)
{
    QList<SongsFilterOption> options;
    for (int stars = 5; stars >= 1; --stars) {
        const LibraryFilter filter = LibraryFilter::stars(stars);
        options.append(
            { QString::number(stars) + pickText(u" Stars"_s, u" 星"_s), filter, sameFilter(current, filter) });
    }
    const LibraryFilter unrated = LibraryFilter::stars(0);
    options.append({ pickText(u"Unrated"_s, u"未评分"_s), unrated, sameFilter(current, unrated) });
    return options;
}

QList<SongsFilterOption> decadeFilterOptions(int currentYear, const std::optional<LibraryFilter>& current)
{
    QList<SongsFilterOption> options;
    for (int first = currentYear / 10 * 10; first >= 1970; first -= 10) {
        const LibraryFilter filter = LibraryFilter::decade({ first, first + 9 });
        options.append(
            { QString::number(first) + pickText(u" Decade"_s, u" 年代"_s), filter, sameFilter(current, filter) });
    }
    return options;
}

QList<SongsFilterOption> fileTypeFilterOptions(const std::optional<LibraryFilter>& current)
{
    QList<SongsFilterOption> options;
    for (const QString& type :
        { u"AAC"_s, u"APE"_s, u"FLAC"_s, u"M4A"_s, u"MP3"_s, u"MP4"_s, u"OGG"_s, u"OPUS"_s, u"WAV"_s, u"WMA"_s }) {
        const LibraryFilter filter = LibraryFilter::fileType(type);
        options.append({ type, filter, sameFilter(current, filter) });
    }
    return options;
}

QList<SongsSortOption> songSortOptions(const QString& type, std::optional<MusicServerType> kind)
{
    const ServerAbilities* can = abilitiesOf(kind);
    const bool songList = type == u"song_list"_s;
    QList<SongsSortOption> options;
    if (!can || can->sortsByAddTime) {
        // A playlist's "add time" is its own order.
        options.append({ pickText(u"Sort by Add Time"_s, u"按添加时间排序"_s),
            songList ? SortType::idAsc : SortType::addTimeAsc });
        options.append({ pickText(u"Sort by Add Time Descending"_s, u"按添加时间倒序"_s),
            songList ? SortType::idDesc : SortType::addTimeDesc });
    }
    if (type == u"starred_music"_s && (!can || can->sortsByStarTime)) {
        options.append({ pickText(u"Sort by Star Time"_s, u"按收藏时间排序"_s), SortType::starTimeAsc });
        options.append({ pickText(u"Sort by Star Time Descending"_s, u"按收藏时间倒序"_s), SortType::starTimeDesc });
    }
    options.append({ pickText(u"Sort by Song Name"_s, u"按歌曲名排序"_s), SortType::nameAsc });
    options.append({ pickText(u"Sort by Song Name Descending"_s, u"按歌曲名倒序"_s), SortType::nameDesc });
    options.append({ pickText(u"Sort by Album Name"_s, u"按专辑名排序"_s), SortType::albumAsc });
    if (type != u"album"_s) {
        options.append({ pickText(u"Sort by Album Name Descending"_s, u"按专辑名倒序"_s), SortType::albumDesc });
        options.append({ pickText(u"Sort by Artist"_s, u"按艺术家排序"_s), SortType::artistAsc });
        options.append({ pickText(u"Sort by Artist Descending"_s, u"按艺术家倒序"_s), SortType::artistDesc });
    }
    return options;
}

QList<SongsPageEntry> songListMenuItems(
    const QString& type, const std::optional<SongsPageServer>& server, bool albumLoaded, bool albumStarred)
{
    const SongsPageControls controls = songsPageControls(type, server);
    const bool songList = type == u"song_list"_s;
    QList<SongsPageEntry> entries;
    if (!server || serverKind(server->kind).abilities.favourites) {
        entries.append({ u"favorite"_s,
            albumStarred ? pickText(u"Remove from Favorites"_s, u"不喜欢了"_s)
                         : pickText(u"Add to Favorites"_s, u"喜欢"_s),
            type == u"album"_s && albumLoaded });
    }
    entries.append({ u"downloadAll"_s, pickText(u"Download All"_s, u"下载全部"_s) });
    entries.append({ u"sort"_s, pickText(u"Sort Method"_s, u"排序方式"_s), controls.sortMenuEnabled });
    if (type == u"suggest"_s)
        entries.append({ u"suggestionSize"_s, pickText(u"Adjust Recommendation Count"_s, u"调整推荐数量"_s) });
    if (songList) {
        entries.append({ u"rename"_s, pickText(u"Rename Playlist"_s, u"重命名歌单"_s) });
        entries.append(
            { u"importPlaylist"_s, pickText(u"Import Playlist"_s, u"导入歌单"_s), !server || !server->direct });
    }
    entries.append({ u"exportPlaylist"_s, pickText(u"Export Playlist"_s, u"导出歌单"_s) });
    if (songList)
        entries.append({ u"delete"_s, pickText(u"Delete Playlist"_s, u"删除歌单"_s), true, false, true });
    entries.append({ u"deleteAll"_s, pickText(u"Delete File"_s, u"删除文件"_s), true, false, true });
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
        options.append({ count, QString::number(count) + pickText(u" "_s, u" 首"_s) });
    return options;
}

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
    if (headerCollapsed)
        return pageTitle;
    if (type == u"folder"_s)
        return pickText(u"Folders"_s, u"文件夹"_s);
    return pickText(u"Playlist"_s, u"歌单"_s);
}

bool showsAlbumRating(std::optional<MusicServerType> kind)
{
    const ServerAbilities* can = abilitiesOf(kind);
    return can && can->ratesAlbumsAndArtists;
}
