#pragma once

#include "browse/SongDetails.h"
#include "covers/CoverServices.h"
#include "lyrics/LyricServices.h"

#include <QObject>
#include <QPointer>

class CurrentLibrary;
class SongActions;

// The song details page's sources in the program: the song from the current
// library and server, the lyric sources, the cover lookup, the artist link of
// the song actions and the system's browser.
class LibrarySongDetailsSources final : public QObject, public SongDetailsSources
{
public:
    LibrarySongDetailsSources(CurrentLibrary& library, CurrentServer& server, LyricServices lyrics,
        CoverServices covers, SongActions* actions, QObject* parent = nullptr);

    QCoro::Task<std::optional<LibrarySong>> fetchSongDetail(QString songId, bool force) override;
    QCoro::Task<std::optional<QString>> findLyrics(LibrarySong song) override;
    QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) override;
    void refreshCover(const LibrarySong& song) override;
    void openArtistOfSong(const QString& songId) override;
    bool openDetailSite(const QUrl& url) override;

private:
    CurrentLibrary& m_library;
    CurrentServer& m_server;
    LyricServices m_lyrics;
    CoverServices m_covers;
    QPointer<SongActions> m_actions;
};
