#pragma once

#include "playback/PlaybackControl.h"
#include "playback/PlaybackState.h"

#include <QStringList>

#include <utility>

// A queue held in memory: what a test set as the queue, and every request
// the screen made of it.
class FakePlaybackControl final : public PlaybackControl
{
public:
    // Every queue handed to playQueue, in order; the last one is current.
    QList<PlayQueue> requests;
    QList<QString> playedRowIds;
    int playCalls = 0;
    // "jump <row id>" and "play", in the order they were asked.
    QStringList moves;
    // Every entry inserted, with the position it was asked at.
    QList<std::pair<int, QString>> insertions;
    QList<AudioInfo> songs;
    std::optional<int> position;
    PlaybackState playbackState;

    void playQueue(PlayQueue queue) override { requests.append(std::move(queue)); }
    QCoro::Task<void> playQueueSong(QString rowId) override
    {
        moves.append(QStringLiteral("jump ") + rowId);
        playedRowIds.append(std::move(rowId));
        co_return;
    }
    QCoro::Task<void> play() override
    {
        ++playCalls;
        moves.append(QStringLiteral("play"));
        co_return;
    }
    bool hasQueue() const override { return !requests.isEmpty() || !songs.isEmpty(); }
    QString currentQueueId() const override { return requests.isEmpty() ? QString() : requests.last().id; }
    QList<AudioInfo> queueSongs() const override { return songs; }
    std::optional<int> queuePosition() const override { return position; }
    // As the queue controller does, an entry taken out before the current one
    // moves the position back with the entry it points at.
    void removeFromQueue(int at) override
    {
        if (at < 0 || at >= songs.size())
            return;
        songs.removeAt(at);
        if (position && at < *position)
            position = *position - 1;
    }
    void insertIntoQueue(int at, AudioInfo entry) override
    {
        insertions.append({ at, entry.id });
        songs.insert(qBound(0, at, int(songs.size())), std::move(entry));
    }
    PlaybackState& state() override { return playbackState; }
};
