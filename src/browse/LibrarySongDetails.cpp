/*
 * Connects the song details page to the library, the server, lyrics, covers, song actions and the
 * desktop. Each call passes straight on to one of them; lyrics and covers go through small
 * coroutines that get their own copies of the services and the song.
 */
#include "browse/LibrarySongDetails.h"

#include "browse/CurrentServerCalls.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "covers/CoverLookup.h"
#include "library/CurrentLibrary.h"
#include "library/repository/LibraryRepository.h"
#include "lyrics/LyricSources.h"
#include "shell/SongActions.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace {

// Takes its arguments by value, so they live in the coroutine while it is suspended. Only the
// first result is looked at: if its text is empty, there is no lyric, even when later results
// exist.
QCoro::Task<std::optional<QString>> firstLyricOf(LyricServices lyrics, LibrarySong song)
{
    const FoundLyrics found = co_await ::findLyrics(std::move(lyrics), std::move(song));
    if (found.lyrics.isEmpty() || found.lyrics.first().lyric.isEmpty())
        co_return std::nullopt;
    co_return found.lyrics.first().lyric;
}

QCoro::Task<void> refreshCoverOf(CoverServices covers, LibrarySong song)
{
    CoverRequest request;
    request.id = song.albumId;
    request.coverArtId = song.coverArtId;
    request.album = song.album;
    // Album artists come first, and the song's own artists stand in when there are none; two names
    // become "A/B".
    request.artist = song.albumArtists.isEmpty() ? song.artists.join(u'/') : song.albumArtists.join(u'/');
    request.type = CoverType::album;
    co_await fetchCover(std::move(covers), std::move(request), true);
}

} // namespace

// The library and the server are held by reference and must outlive this object. The actions may
// go earlier, as their pointer then turns null.
LibrarySongDetailsSources::LibrarySongDetailsSources(CurrentLibrary& library, CurrentServer& server,
    LyricServices lyrics, CoverServices covers, SongActions* actions, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_server(server)
    , m_lyrics(std::move(lyrics))
    , m_covers(std::move(covers))
    , m_actions(actions)
{
}

QCoro::Task<std::optional<LibrarySong>> LibrarySongDetailsSources::fetchSongDetail(QString songId, bool force)
{
    // The repository and client are those current at the time of the call.
    return fetchSongDetailOn(m_library.repository(), m_server.client(), std::move(songId), force);
}

QCoro::Task<std::optional<QString>> LibrarySongDetailsSources::findLyrics(LibrarySong song)
{
    return firstLyricOf(m_lyrics, std::move(song));
}

QCoro::Task<void> LibrarySongDetailsSources::saveLocalSongInfo(LocalSongInfo info)
{
    // With no repository the task finishes without saving anything.
    if (LibraryRepository* repository = m_library.repository())
        co_await repository->saveLocalSongInfo(std::move(info));
}

void LibrarySongDetailsSources::refreshCover(const LibrarySong& song)
{
    // Returns without waiting for the cover. The task holds copies, so the caller's `song` may go
    // away meanwhile.
    startTask(nullptr, refreshCoverOf(m_covers, song), u"刷新封面失败："_s);
}

void LibrarySongDetailsSources::openArtistOfSong(const QString& songId)
{
    if (m_actions)
        m_actions->openArtistOfSong(songId);
}

bool LibrarySongDetailsSources::openDetailSite(const QUrl& url)
{
    // True means the system took the request, not that the page loaded.
    return QDesktopServices::openUrl(url);
}
