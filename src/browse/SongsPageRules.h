#pragma once

#include "core/Enums.h"
#include "core/PageInfo.h"
#include "library/LibraryFilters.h"

#include <QList>
#include <QString>

#include <optional>

// The current server as the songs page sees it: its kind, and whether lists
// are asked of it directly instead of the library database.
struct SongsPageServer
{
    MusicServerType kind = MusicServerType::subsonic;
    bool direct = false;
};

// Which of the page's search, filter and sort controls the source kind and the
// server can serve. Without a current server every control is off.
struct SongsPageControls
{
    bool searchFieldEnabled = false;
    bool filterMenuEnabled = false;
    bool multipleVersionsFilterEnabled = false;
    bool decadeFilterEnabled = false;
    bool fileTypeFilterEnabled = false;
    bool sortMenuEnabled = false;
    bool operator==(const SongsPageControls&) const = default;
};

SongsPageControls songsPageControls(const QString& sourceType, const std::optional<SongsPageServer>& server);

// One entry of a menu or sheet of the page.
struct SongsPageEntry
{
    QString key;
    QString label;
    bool enabled = true;
    // The option in force (a check mark).
    bool checked = false;
    bool destructive = false;
};

// The filter menu: "starred", "multipleVersions", "rating" (where the server
// keeps song ratings), "decade", "fileType", "clear".
QList<SongsPageEntry> songsFilterMenu(const QString& sourceType, const std::optional<SongsPageServer>& server,
    const std::optional<LibraryFilter>& currentFilter);

// One option of a filter sheet with the filter it sets.
struct SongsFilterOption
{
    QString label;
    LibraryFilter filter;
    bool checked = false;
};

// 5 down to 1 stars, then unrated (stars 0).
QList<SongsFilterOption> ratingFilterOptions(const std::optional<LibraryFilter>& currentFilter);
// One decade per ten years from the decade of `currentYear` down to 1970.
QList<SongsFilterOption> decadeFilterOptions(int currentYear, const std::optional<LibraryFilter>& currentFilter);
QList<SongsFilterOption> fileTypeFilterOptions(const std::optional<LibraryFilter>& currentFilter);

// A sort the sort dialog offers.
struct SongsSortOption
{
    QString label;
    SortType sort;
};

// The sort dialog's options for the source kind on the current server kind.
QList<SongsSortOption> songSortOptions(const QString& sourceType, std::optional<MusicServerType> kind);

// The "More" menu's entries after its header, in order: "favorite" (where the
// server keeps favourites), "downloadAll", "sort", "suggestionSize", "rename",
// "importPlaylist", "exportPlaylist", "delete", "deleteAll".
QList<SongsPageEntry> songListMenuItems(
    const QString& sourceType, const std::optional<SongsPageServer>& server, bool albumLoaded, bool albumStarred);
// The menu header offers "Tap to refresh" for these kinds.
bool songListMenuHeaderRefreshes(const QString& sourceType);

// The daily recommendation counts offered, with their labels.
QList<std::pair<int, QString>> dailyCountOptions();

// The id a queue started from this page carries, empty for kinds without one.
QString songsPageQueueKey(const PageInfo& info);
// The top bar's title: a generic one while the header shows, the page title
// once it has scrolled away.
QString songsPageBarTitle(const QString& sourceType, bool headerCollapsed, const QString& pageTitle);
// The album rating bar is shown for these server kinds.
bool showsAlbumRating(std::optional<MusicServerType> kind);
