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
struct QueueSettings
{
    std::function<std::optional<SavedPlayQueue>()> savedQueue;
    // Becomes the settings holder's saved queue and is written under "last_playlist".
    std::function<void(const SavedPlayQueue&)> storeSavedQueue;
    // Forgets it and removes the key.
    std::function<void()> removeSavedQueue;
    std::function<bool()> saveLongAudioProgress;
    // Whole minutes.
    std::function<int()> longAudioMinDuration;
};
// The application settings behind that interface.
QueueSettings queueSettingsOf(AppSettings& settings);

// A restore's songs: the saved ids matched with the rows that still exist.
// Missing songs drop out of the songs and the play order; the current position
// moves to the nearest surviving entry, preferring the next one. None when no
// song survives or the saved form gives no current position.
std::optional<PlayQueue> restoredQueue(const SavedPlayQueue& saved, const QList<LibrarySong>& rows);

// Remembers where long songs were left and seeks back there when they start again.
class LongAudioProgress
{
public:
    LongAudioProgress(PlayerGlobals& globals, PlaybackLibrary& library, QueueSettings settings,
        std::function<void()> requestQueueSave);
    ~LongAudioProgress();

    const std::optional<QString>& songId() const { return m_songId; }
    const std::optional<qint64>& pendingProgress() const { return m_pendingProgress; }

private:
    QCoro::Task<void> onEntry(std::optional<AudioInfo> entry);
    QCoro::Task<void> onDuration();

    PlayerGlobals& m_globals;
    PlaybackLibrary& m_library;
    QueueSettings m_settings;
    std::function<void()> m_requestQueueSave;
    std::optional<QString> m_songId;
    std::optional<qint64> m_pendingProgress;
    std::vector<QMetaObject::Connection> m_connections;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

// What the one-time start-up set-up creates and starts; each may be empty.
struct PlaybackStartup
{
    // The players by kind, local first.
    std::function<std::vector<std::pair<PlayerType, std::unique_ptr<Player>>>()> createPlayers;
    std::function<void()> startPlayReporter;
    std::function<QCoro::Task<void>()> initMediaControls;
};

// Saves the play queue with its song order and position, restores it at start
// and keeps the long-audio progress. The rows are read and written through the
// library's own queries.
class QueuePersistence
{
public:
    QueuePersistence(PlayerGlobals& globals, PlaybackLibrary& library, QueueSettings settings, EventBus& bus);
    ~QueuePersistence();

    QCoro::Task<void> saveQueueProgress();
    // A save in 1 s; each request restarts the wait.
    void requestSave() { m_saveDebounce(); }
    QCoro::Task<void> storeLongAudioProgress();
    QCoro::Task<void> resetSavedQueue();
    // Once: the saved queue, the players, the reporter, the media controls and
    // the long-audio progress.
    QCoro::Task<void> restoreQueueAndPlayers(PlaybackStartup startup);

    LongAudioProgress* longAudioProgress() const { return m_longAudio.get(); }
    static constexpr int maxSavedOrder = 2000;

private:
    QCoro::Task<void> longAudioStep(AudioInfo entry, std::chrono::milliseconds position);
    QCoro::Task<void> restoreQueue();

    PlayerGlobals& m_globals;
    PlaybackLibrary& m_library;
    QueueSettings m_settings;
    EventBus& m_bus;
    DebouncedAction m_saveDebounce;
    std::unique_ptr<LongAudioProgress> m_longAudio;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
