#pragma once

#include "browse/SongListServices.h"

#include <QList>
#include <QStringList>

// Records what the song lists change and answers with what the test set.
class FakeSongListEdits final : public SongListEdits
{
public:
    // "<album id>" and "<album id> forced" for each read of an album.
    QStringList albumFetches;
    // "<album id> rate <n>", "<album id> star" or "<album id> unstar".
    QStringList albumCalls;
    std::optional<LibraryAlbum> album;
    bool albumAccepts = true;
    QList<QStringList> unstarred;
    // Playlist id, its name, the row ids joined with ",", the first title.
    QList<QStringList> removals;
    QStringList deletedPlaylists;

    QCoro::Task<std::optional<LibraryAlbum>> fetchAlbum(QString albumId, bool force) override
    {
        albumFetches.append(albumId + (force ? QStringLiteral(" forced") : QString()));
        // A copy: co_return moves from what it is given.
        std::optional<LibraryAlbum> answer = album;
        co_return answer;
    }
    QCoro::Task<bool> changeAlbum(QString albumId, std::optional<int> rating, std::optional<bool> star) override
    {
        albumCalls.append(albumId + (rating ? QStringLiteral(" rate ") + QString::number(*rating) : QString())
            + (star ? (*star ? QStringLiteral(" star") : QStringLiteral(" unstar")) : QString()));
        const bool accepted = albumAccepts;
        co_return accepted;
    }
    QCoro::Task<void> unstarSongs(QStringList songIds) override
    {
        unstarred.append(std::move(songIds));
        co_return;
    }
    QCoro::Task<void> removeFromPlaylist(
        QString playlistId, QString playlistName, QStringList rowIds, QString firstTitle) override
    {
        removals.append({ playlistId, playlistName, rowIds.join(u','), firstTitle });
        co_return;
    }
    QCoro::Task<void> deletePlaylist(QString playlistId) override
    {
        deletedPlaylists.append(std::move(playlistId));
        co_return;
    }
};
