#pragma once

#include "core/Enums.h"
#include "core/PageInfo.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "model/LibraryFolder.h"
#include "preferences/SortTypeSettings.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class AppSettings;
class AudioCacheStore;
class CurrentLibrary;
class CurrentServer;
class LibraryRepository;
class MusicServerClient;

// One entry of a song list: a song, or a sub-folder in a folder list.
using SongListItem = std::variant<LibraryFolder, LibrarySong>;

// The page size of a list by the kind of its source: a folder's entries come
// 1000 at a time, a genre's songs 200, every other list 100.
int songListPageSize(const QString& sourceType);

// Which library operation answers a list source.
// starredRefresh asks the server for every favourite and only then replaces the
// library's marks with its answer.
enum class SongSourceOperation {
    none,
    localMusic,
    dailyRecommendations,
    playlistSongs,
    folders,
    songs,
    starredRefresh
};

// One query for a list source, worked out from the source, its search text and
// filter, and the sort settings; the source then runs it.
struct SongSourceRequest
{
    SongSourceOperation operation = SongSourceOperation::none;
    QList<LibraryFilter> filters;
    QList<SortType> sorts;
    int page = 1;
    // 0 asks for the whole list.
    int pageSize = 100;
    bool forceServer = false;
    // The daily recommendations are drawn anew under `id`.
    bool regenerate = false;
    // The playlist's id and name for playlist songs.
    QString id;
    QString title;
};

// What of the settings a query reads; taken afresh at every fetch, so that a
// changed sort takes effect at the next load.
struct SongSourceSettings
{
    SortTypeSettings sorts;
    // "longAudioMinDuration" of the player settings, in minutes.
    int longAudioMinMinutes = 7;
    int suggestionSize = 50;
    QString suggestionListId;
};

SongSourceRequest songSourceRequest(const PageInfo& pageInfo, const QString& keyword,
    const std::optional<LibraryFilter>& extraFilter, int page, int pageSize, bool random, bool forceServer,
    const SongSourceSettings& settings);

// Where a song list's pages come from. The repository's one is below; tests
// hand in their own.
class SongListSource
{
public:
    virtual ~SongListSource();
    virtual SongSourceSettings settings() const = 0;
    // None for a request without an operation, or without a current server.
    virtual QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest request) = 0;
    // Gives every song its local data (an empty record when it has none) with
    // one read for the whole list.
    virtual QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>& songs) = 0;
    // The full records of listed songs by their row ids, with their local data,
    // in one read; the ones the library does not hold are missing.
    virtual QCoro::Task<QList<LibrarySong>> findSongs(QStringList rowIds) = 0;
};

// Answers nothing: the lists of a window or page without services stay empty.
class NoSongSource : public SongListSource
{
public:
    SongSourceSettings settings() const override { return {}; }
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest) override { co_return std::nullopt; }
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>&) override { co_return; }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList) override { co_return {}; }
};

// The library repository (and, for the downloaded and cached songs, the audio
// cache) of the current server.
struct LibrarySongSourceContext
{
    LibrarySongSourceContext() = default;
    explicit LibrarySongSourceContext(CurrentLibrary& library, CurrentServer* server = nullptr)
        : library(&library)
        , server(server)
    {
    }

    // Never null.
    CurrentLibrary* library = &CurrentLibrary::none();
    // The server whose client the queries are asked for; the repository's
    // current client when none.
    CurrentServer* server = nullptr;
    // The sorts, the long-audio limit and the suggestions; none: the defaults.
    const AppSettings* settings = nullptr;
    // The audio cache lists the local songs; the folder step makes it before
    // the screens exist. None, as when that step failed: no local songs.
    AudioCacheStore* audioCache = nullptr;
};

// What the song lists read of the settings groups; the defaults without them.
SongSourceSettings songSourceSettingsOf(const AppSettings* settings);

class LibrarySongListSource : public SongListSource
{
public:
    explicit LibrarySongListSource(LibrarySongSourceContext context);
    SongSourceSettings settings() const override;
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest request) override;
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>& songs) override;
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList rowIds) override;

private:
    LibrarySongSourceContext m_context;
};
