/*
 * Supplies the playback that does nothing: commands are dropped, its coroutines finish at once and
 * the queries answer with no queue. Callers can hold a reference and skip null checks.
 */
#include "playback/PlaybackControl.h"

#include "playback/PlaybackState.h"

namespace {

class NoPlayback final : public PlaybackControl
{
public:
    void playQueue(PlayQueue) override { }
    QCoro::Task<void> playQueueSong(QString) override { co_return; }
    QCoro::Task<void> play() override { co_return; }
    bool hasQueue() const override { return false; }
    QString currentQueueId() const override { return {}; }
    QList<AudioInfo> queueSongs() const override { return {}; }
    std::optional<int> queuePosition() const override { return std::nullopt; }
    void removeFromQueue(int) override { }
    void insertIntoQueue(int, AudioInfo) override { }
    PlaybackState& state() override { return m_state; }

private:
    PlaybackState m_state;
};

} // namespace

PlaybackControl& PlaybackControl::none()
{
    // Built on the first call, then shared by every caller, its state included.
    static NoPlayback nothing;
    return nothing;
}
