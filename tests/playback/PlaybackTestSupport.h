#pragma once

#include "playback/AudioInfo.h"
#include "playback/PlayQueue.h"
#include "playback/Player.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <ostream>

using namespace Qt::StringLiterals;

namespace playbacktest {

inline AudioInfo entry(const QString& id, const QString& suffix = u"mp3"_s)
{
    AudioInfo info;
    info.id = id;
    info.title = u"Title "_s + id;
    info.suffix = suffix;
    return info;
}

// Songs "s0", "s1", ... in one queue.
inline PlayQueue queueOf(int count, std::optional<int> current, PlayMode mode = PlayMode::all)
{
    QList<AudioInfo> songs;
    for (int i = 0; i < count; ++i)
        songs.append(entry(u"s"_s + QString::number(i)));
    return PlayQueue(songs, current, {}, u"list"_s, mode);
}

inline QStringList idsOf(const QList<AudioInfo>& entries)
{
    QStringList ids;
    for (const AudioInfo& e : entries)
        ids.append(e.id);
    return ids;
}

// Lets the event loop deliver what was published.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A player whose reports the test makes, one at a time, as its engine would.
class ReportingPlayer : public Player
{
public:
    using Player::Player;
    using Player::reportDevices;
    using Player::reportDuration;
    using Player::reportPlaying;
    using Player::reportPosition;
    using Player::reportTrackCompleted;
};

// A player whose commands do nothing; the test makes its reports.
class IdlePlayer : public ReportingPlayer
{
public:
    using ReportingPlayer::ReportingPlayer;
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> togglePlayPause() override { co_return; }
    QCoro::Task<void> seek(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> fadeOut(bool) override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QList<PlayableDevice> playableDevices() const override { return {}; }
    double effectiveVolume() const override { return 1.0; }
};

} // namespace playbacktest
