#pragma once

#include "core/Helpers.h"
#include "core/Subscription.h"
#include "library/LibraryRows.h"
#include "playback/PlayQueue.h"
#include "preferences/SavedPlayQueue.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppSettings;
class EventBus;
class LibraryDatabase;
class Player;
class PlayerGlobals;

// What queue persistence reads and writes of the library.
class QueueLibrary
{
public:
    virtual ~QueueLibrary() = default;
    // Position i becomes the queue order of that row; every other row loses its order.
    virtual QCoro::Task<void> saveQueueOrder(QStringList songRowIds) = 0;
    // The rows with a queue order, in that order, with their local data.
    virtual QCoro::Task<QList<LibrarySong>> loadSavedQueueSongs() = 0;
    // The rows of those ids that exist, with their local data, in no order.
    virtual QCoro::Task<QList<LibrarySong>> findSongsByRowIds(QStringList songRowIds) = 0;
    virtual QCoro::Task<std::optional<LocalSongInfo>> findLocalSongInfo(QString songRowId) = 0;
    virtual QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) = 0;
};

class DatabaseQueueLibrary : public QueueLibrary
{
public:
    explicit DatabaseQueueLibrary(LibraryDatabase& database);
    QCoro::Task<void> saveQueueOrder(QStringList songRowIds) override;
    QCoro::Task<QList<LibrarySong>> loadSavedQueueSongs() override;
    QCoro::Task<QList<LibrarySong>> findSongsByRowIds(QStringList songRowIds) override;
    QCoro::Task<std::optional<LocalSongInfo>> findLocalSongInfo(QString songRowId) override;
    QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) override;

private:
    LibraryDatabase& m_database;
};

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
    LongAudioProgress(
        PlayerGlobals& globals, QueueLibrary& library, QueueSettings settings, std::function<void()> requestQueueSave);

    const std::optional<QString>& songId() const { return m_songId; }
    const std::optional<qint64>& pendingProgress() const { return m_pendingProgress; }

private:
    QCoro::Task<void> onEntry(std::optional<AudioInfo> entry);
    QCoro::Task<void> onDuration();

    PlayerGlobals& m_globals;
    QueueLibrary& m_library;
    QueueSettings m_settings;
    std::function<void()> m_requestQueueSave;
    std::optional<QString> m_songId;
    std::optional<qint64> m_pendingProgress;
    std::vector<Subscription> m_subscriptions;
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
// and keeps the long-audio progress.
class QueuePersistence
{
public:
    QueuePersistence(PlayerGlobals& globals, QueueLibrary& library, QueueSettings settings, EventBus& bus);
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
    QueueLibrary& m_library;
    QueueSettings m_settings;
    EventBus& m_bus;
    DebouncedAction m_saveDebounce;
    std::unique_ptr<LongAudioProgress> m_longAudio;
};
