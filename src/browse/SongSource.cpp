/*
 * Translates a list page into a query and runs it against the library, the current server or the
 * audio cache. songSourceRequest is a pure step that picks the operation, filters and sorts from
 * the page's type; LibrarySongListSource::fetch then carries out that operation and brings the
 * answer into one item type. Row ids from the lists lead back to full records through findSongs.
 * The repository is looked up on every call, so a source outlives a change of server.
 */
#include "browse/SongSource.h"

#include "library/CurrentLibrary.h"
#include "library/repository/LibraryRepository.h"
#include "playback/AudioCacheStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PlayerSettings.h"
#include "servers/CurrentServer.h"
#include "servers/MusicServerClient.h"

using namespace Qt::StringLiterals;

int songListPageSize(const QString& sourceType)
{
    if (sourceType == u"folder"_s)
        return 1000;
    if (sourceType == u"genre"_s)
        return 200;
    return 100;
}

// Starts with the filters common to the lists, then lets the page's type add to them, replace the
// sorts or drop what does not apply.
SongSourceRequest songSourceRequest(const PageInfo& pageInfo, const QString& keyword,
    const std::optional<LibraryFilter>& extraFilter, int page, int pageSize, bool random, bool forceServer,
    const SongSourceSettings& settings)
{
    SongSourceRequest request;
    request.page = page;
    request.pageSize = pageSize;
    request.forceServer = forceServer;
    QList<SortType> sorts;
    // Random goes in front and the list's own sort is appended behind it, for example { random,
    // allSongSortType }. Branches that assign request.sorts outright ignore the random flag.
    if (random)
        sorts.append(SortType::random);
    if (!keyword.isEmpty())
        request.filters.append(LibraryFilter::keyword(keyword));
    if (extraFilter)
        request.filters.append(*extraFilter);
    const QString& type = pageInfo.type;
    const SortTypeSettings& sort = settings.sorts;
    if (type == u"local_music"_s) {
        request.operation = SongSourceOperation::localMusic;
        request.sorts = { sort.localSongSortType };
    } else if (type == u"suggest"_s) {
        request.operation = SongSourceOperation::dailyRecommendations;
        request.sorts = { sort.suggestSongSortType };
    } else if (type == u"song_list"_s) {
        // A playlist is the server's list: the search text and filter do not apply.
        request.operation = SongSourceOperation::playlistSongs;
        request.sorts = { sort.songListSongSortType };
        request.filters.clear();
        request.id = pageInfo.id;
        request.title = pageInfo.pageTitle;
    } else if (type == u"folder"_s) {
        // Sets no sorts, since the folder query takes none. An empty id adds no folder filter.
        request.operation = SongSourceOperation::folders;
        if (!pageInfo.id.isEmpty())
            request.filters.append(LibraryFilter::of(FilterType::folder, pageInfo.id));
    } else if (type == u"artist_song"_s) {
        request.operation = SongSourceOperation::songs;
        // Appends to the local list and copies the result. The order is fixed here rather than
        // read from the settings.
        request.sorts = sorts << SortType::ratingDesc;
        request.filters.append(LibraryFilter::artist(pageInfo.id));
    } else if (type == u"all_music"_s) {
        request.operation = SongSourceOperation::songs;
        request.sorts = sorts << sort.allSongSortType;
    } else if (type == u"starred_music"_s) {
        request.operation = SongSourceOperation::songs;
        request.sorts = sorts << sort.starredSongSortType;
        request.filters.append(LibraryFilter::favorite(true));
    } else if (type == u"album"_s) {
        request.operation = SongSourceOperation::songs;
        request.sorts = sorts << sort.albumSongSortType;
        request.filters.append(LibraryFilter::album(pageInfo.id));
        request.filters.append(LibraryFilter::of(FilterType::albumName, pageInfo.pageTitle));
    } else if (type == u"genre"_s) {
        // A genre's songs always come from the server.
        request.operation = SongSourceOperation::songs;
        request.sorts = sorts << sort.genreSortType;
        request.filters.append(LibraryFilter::of(FilterType::genre, pageInfo.id));
        // Overrides the caller's forceServer argument.
        request.forceServer = true;
    } else {
        // An unknown type keeps the operation at none, which fetch answers with no result.
        request.filters.clear();
    }
    return request;
}

SongListSource::~SongListSource() = default;

LibrarySongListSource::LibrarySongListSource(LibrarySongSourceContext context)
    : m_context(std::move(context))
{
}

SongSourceSettings songSourceSettingsOf(const AppSettings* settings)
{
    // Without settings the struct's own defaults apply, such as 7 minutes and 50 suggestions.
    SongSourceSettings s;
    if (!settings)
        return s;
    s.sorts = settings->sortTypeSettings;
    s.longAudioMinMinutes = settings->playerSettings.longAudioMinDuration;
    s.suggestionSize = settings->dataFetchSettings.suggestionSize;
    s.suggestionListId = settings->dataFetchSettings.suggestionListId;
    return s;
}

SongSourceSettings LibrarySongListSource::settings() const
{
    return songSourceSettingsOf(m_context.settings);
}

namespace {
PagedList<SongListItem> itemsOf(PagedList<LibrarySong> songs)
{
    PagedList<SongListItem> list;
    list.items.reserve(songs.items.size());
    // The page was taken by value, so its songs can be moved into the variant items instead of
    // copied.
    for (LibrarySong& song : songs.items)
        list.items.append(std::move(song));
    list.total = songs.total;
    list.page = songs.page;
    list.pageSize = songs.pageSize;
    return list;
}
} // namespace

QCoro::Task<std::optional<PagedList<SongListItem>>> LibrarySongListSource::fetch(SongSourceRequest request)
{
    LibraryRepository* repository = m_context.library->repository();
    // Held for the whole answer: the current server may change meanwhile.
    const std::shared_ptr<MusicServerClient> held = m_context.server ? m_context.server->client() : nullptr;
    // When a server was given, its client alone counts: if it has none, the fetch ends without a
    // result and does not fall back to the repository's client.
    MusicServerClient* client = m_context.server ? held.get() : repository ? repository->currentClient() : nullptr;
    // Applies to local music too, so even that list needs a repository and a client.
    if (!repository || !client || request.operation == SongSourceOperation::none)
        co_return std::nullopt;
    // Used by the operations that accept a single sort; songs and starredRefresh receive the whole
    // list. Taking the last entry picks the list's own sort, and an empty list means newest added
    // first.
    const SortType sort = request.sorts.isEmpty() ? SortType::addTimeDesc : request.sorts.constLast();
    switch (request.operation) {
    case SongSourceOperation::songs: {
        PagedList<LibrarySong> songs = co_await repository->fetchSongs(
            *client, request.pageSize, request.filters, request.page, request.sorts, request.forceServer);
        co_return itemsOf(std::move(songs));
    }
    // songSourceRequest does not choose this operation, so a caller has to set it in the request.
    // No answer from the refresh is passed on as no result, which differs from an empty page.
    case SongSourceOperation::starredRefresh: {
        std::optional<PagedList<LibrarySong>> songs = co_await repository->refreshStarredSongs(*client, request.sorts);
        if (!songs)
            co_return std::nullopt;
        co_return itemsOf(std::move(*songs));
    }
    case SongSourceOperation::playlistSongs: {
        PagedList<LibrarySong> songs = co_await repository->fetchPlaylistSongs(
            *client, request.id, request.title, request.pageSize, sort, request.page);
        co_return itemsOf(std::move(songs));
    }
    case SongSourceOperation::folders: {
        PagedList<FolderPageItem> items
            = co_await repository->fetchFolders(*client, request.filters, request.page, request.pageSize);
        // Needs no itemsOf, because this page already converts to the result type.
        co_return items;
    }
    case SongSourceOperation::dailyRecommendations: {
        const SongSourceSettings s = settings();
        // A redraw uses the id carried by the request; an ordinary load uses the one stored in the
        // settings. The flag itself goes along to the repository.
        const QString listId = request.regenerate ? request.id : s.suggestionListId;
        PagedList<LibrarySong> songs = co_await repository->fetchDailyRecommendations(*client, sort,
            longAudioLimitSeconds(s.longAudioMinMinutes), s.suggestionSize, listId, request.filters,
            request.regenerate);
        co_return itemsOf(std::move(songs));
    }
    case SongSourceOperation::localMusic: {
        AudioCacheStore* cache = m_context.audioCache;
        // Without a cache the answer is no result rather than an empty page.
        if (!cache)
            co_return std::nullopt;
        PagedList<LibrarySong> songs
            = co_await cache->listLocalMusic(*client, request.filters, request.page, request.pageSize, sort);
        co_return itemsOf(std::move(songs));
    }
    case SongSourceOperation::none:
        // Already ruled out above; the case keeps the switch complete.
        break;
    }
    co_return std::nullopt;
}

// The list is taken by reference and filled in place, so the caller must keep it alive until the
// task has finished.
QCoro::Task<void> LibrarySongListSource::attachLocalSongInfos(QList<LibrarySong>& songs)
{
    LibraryRepository* repository = m_context.library->repository();
    if (!repository) {
        for (LibrarySong& song : songs) {
            // Without a repository, songs still end up with a record: one holding just the row id.
            // Records already present are kept.
            if (!song.localSongInfo)
                song.localSongInfo = LocalSongInfo { song.rowId, {}, {}, {}, {}, {}, {}, {} };
        }
        co_return;
    }
    co_await repository->attachLocalSongInfos(songs);
}

QCoro::Task<QList<LibrarySong>> LibrarySongListSource::findSongs(QStringList rowIds)
{
    LibraryRepository* repository = m_context.library->repository();
    // An empty list of ids is answered at once, without a query.
    if (!repository || rowIds.isEmpty())
        co_return {};
    co_return co_await repository->findSongsByRowIds(std::move(rowIds));
}
