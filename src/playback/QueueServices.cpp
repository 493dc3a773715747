/*
 * Supplies the do-nothing forms of the players, the store and the notices, each a single shared
 * object that none() builds on first use, so callers can hold a reference and call it without
 * testing for null.
 */
#include "playback/QueueServices.h"

#include "playback/PlaybackNotices.h"

namespace {

class NoQueuePlayers final : public QueuePlayers
{
public:
    Player* currentPlayer() const override { return nullptr; }
    QList<Player*> players() const override { return {}; }
    bool playersReady() const override { return false; }
    // Runs the action at once, however often it is asked, and so always reports it as run.
    bool throttlePlayRequest(const std::function<void()>& action) override
    {
        action();
        return true;
    }
};

class NoQueueStore final : public QueueStore
{
public:
    void requestSave() override { }
    QCoro::Task<void> storeLongAudioProgress() override { co_return; }
    bool cachedOnDisk(const AudioInfo&) const override { return false; }
    void trimAudioCache() override { }
};

class NoNotices final : public PlaybackNotices
{
public:
    void showTextToast(const QString&) override { }
    void showFailureToast(const QString&) override { }
};

} // namespace

QueuePlayers& QueuePlayers::none()
{
    static NoQueuePlayers nothing;
    return nothing;
}

QueueStore& QueueStore::none()
{
    static NoQueueStore nothing;
    return nothing;
}

PlaybackNotices& PlaybackNotices::none()
{
    static NoNotices nothing;
    return nothing;
}
