#pragma once

#include "core/Helpers.h"
#include "core/Subscription.h"
#include "library/LibraryRows.h"
#include "playback/PlayQueue.h"
#include "preferences/SavedPlayQueue.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppSettings;
class EventBus;
class PlaybackLibrary;
class Player;
class PlayerGlobals;

// Where the saved queue and the settings it reads live.
class QueueSettings
{
public:
    virtual ~QueueSettings() = default;

    virtual std::optional<SavedPlayQueue> savedQueue() const = 0;
    // Becomes the settings holder's saved queue and is written under "last_playlist".
    virtual void storeSavedQueue(const SavedPlayQueue& saved) = 0;
    // Forgets it and removes the key.
    virtual void removeSavedQueue() = 0;
    virtual bool saveLongAudioProgress() const = 0;
    // Whole minutes.
    virtual int longAudioMinDuration() const = 0;

    // One without a saved queue that keeps nothing.
    static QueueSettings& none();
};

// The application settings behind that interface.
class AppQueueSettings : public QueueSettings
{
public:
    explicit AppQueueSettings(AppSettings& settings)
        : m_settings(settings)
    {
    }
    std::optional<SavedPlayQueue> savedQueue() const override;
    void storeSavedQueue(const SavedPlayQueue& saved) override;
    void removeSavedQueue() override;
    bool saveLongAudioProgress() const override;
    int longAudioMinDuration() const override;

private:
    AppSettings& m_settings;
};

// A restore's songs: the saved ids matched with the rows that still exist.
// Missing songs drop out of the songs and the play order; the current position
// moves to the nearest surviving entry, preferring the next one. None when no
// song survives or the saved form gives no current position.
std::optional<PlayQueue> restoredQueue(const SavedPlayQueue& saved, const QList<LibrarySong>& rows);

class QueuePersistence;

// Remembers where long songs were left and seeks back there when they start
// again; every 30 s of playing it asks the queue's owner to save the queue,
// and the progress with it.
class LongAudioProgress
{
public:
    LongAudioProgress(
        PlayerGlobals& globals, PlaybackLibrary& library, QueueSettings& settings, QueuePersistence& queue);
    ~LongAudioProgress();

    const std::optional<QString>& songId() const { return m_songId; }
    const std::optional<qint64>& pendingProgress() const { return m_pendingProgress; }

private:
    QCoro::Task<void> onEntry(std::optional<AudioInfo> entry);
    QCoro::Task<void> onDuration();

    PlayerGlobals& m_globals;
    PlaybackLibrary& m_library;
    QueueSettings& m_settings;
    QueuePersistence& m_queue;
    std::optional<QString> m_songId;
    std::optional<qint64> m_pendingProgress;
    std::vector<QMetaObject::Connection> m_connections;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

// What the one-time start-up set-up creates and starts once the saved queue is back.
class PlaybackStartup
{
public:
    virtual ~PlaybackStartup() = default;

    // The players by kind, local first.
    virtual std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> createPlayers() = 0;
    virtual void startPlayReporter() = 0;
    virtual QCoro::Task<void> initMediaControls() = 0;
};

// Saves the play queue with its song order and position, restores it at start
// and keeps the long-audio progress. The rows are read and written through the
// library's own queries.
class QueuePersistence
{
public:
    QueuePersistence(PlayerGlobals& globals, PlaybackLibrary& library, QueueSettings& settings, EventBus& bus);
    ~QueuePersistence();

    QCoro::Task<void> saveQueueProgress();
    // A save in 1 s; each request restarts the wait.
    void requestSave() { m_saveDebounce(); }
    QCoro::Task<void> storeLongAudioProgress();
    QCoro::Task<void> resetSavedQueue();
    // Once: the saved queue, the players, the reporter, the media controls and
    // the long-audio progress.
    QCoro::Task<void> restoreQueueAndPlayers(PlaybackStartup& startup);

    LongAudioProgress* longAudioProgress() const { return m_longAudio.get(); }
    static constexpr int maxSavedOrder = 2000;

private:
    QCoro::Task<void> longAudioStep(AudioInfo entry, std::chrono::milliseconds position);
    QCoro::Task<void> restoreQueue();

    PlayerGlobals& m_globals;
    PlaybackLibrary& m_library;
    QueueSettings& m_settings;
    EventBus& m_bus;
    DebouncedAction m_saveDebounce;
    std::unique_ptr<LongAudioProgress> m_longAudio;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
