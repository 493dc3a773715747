#pragma once

#include "browse/SongDetails.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// The song details page's sources as a test sets them: the song the library
// and the server answer, the lyrics found, and every call made.
class FakeSongDetailsSources final : public SongDetailsSources
{
public:
    // What a plain fetch answers, and what a forced one (the server) answers.
    std::optional<LibrarySong> library;
    std::optional<LibrarySong> server;
    std::optional<QString> lyrics;
    bool siteOpens = true;

    // "id", or "id forced" for a fetch that asks the server.
    QStringList fetches;
    // The song ids whose lyrics were looked up.
    QStringList lookups;
    QList<LocalSongInfo> saved;
    QStringList coversRefreshed;
    QStringList artistsOpened;
    QList<QUrl> sites;

    QCoro::Task<std::optional<LibrarySong>> fetchSongDetail(QString songId, bool force) override
    {
        fetches.append(songId + (force ? QStringLiteral(" forced") : QString()));
        // A copy: co_return moves from what it is given.
        std::optional<LibrarySong> answer = force ? server : library;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> findLyrics(LibrarySong song) override
    {
        lookups.append(song.id);
        std::optional<QString> answer = lyrics;
        co_return answer;
    }
    QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) override
    {
        saved.append(std::move(info));
        co_return;
    }
    void refreshCover(const LibrarySong& song) override { coversRefreshed.append(song.id); }
    void openArtistOfSong(const QString& songId) override { artistsOpened.append(songId); }
    bool openDetailSite(const QUrl& url) override
    {
        sites.append(url);
        return siteOpens;
    }
};
