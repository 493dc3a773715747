#pragma once

#include "core/Enums.h"
#include "core/Helpers.h"
#include "core/Subscription.h"
#include "playback/CurrentSongSources.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackNotices.h"
#include "playback/PlayerEvent.h"
#include "playback/QueueServices.h"
#include "servers/Connectivity.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class EventBus;
class FlagNotifier;
class PlaybackLibrary;
class PlaybackState;
class Player;
struct PlayItem;
struct AppLifecycleEvent;
struct SongTagLyricEvent;
struct SongUpdatedEvent;

// What the controller reaches outside itself besides its players. Without
// settings the defaults hold (no loop, the now-playing page opens, streamed
// songs are saved); without a library the entry is announced as it is.
struct QueueControllerContext
{
    // "loopMode" of "play_mode", "autoOpenPlayingPage" of "personalization"
    // and "saveWhenStreaming" of "transform_settings", read at each use.
    const AppSettings* settings = nullptr;
    // Offline only entries on disk are played next.
    Connectivity& connectivity = Connectivity::none();
    // The saved queue, the long-audio progress and the audio cache.
    QueueStore& store = QueueStore::none();
    PlaybackNotices& notices = PlaybackNotices::none();
    // Set when a play request opens the now-playing panel.
    FlagNotifier* nowPlayingOpen = nullptr;
    // The shuffle's randomness; the shipped generator when empty.
    QueueRandom random;
    // Where the current entry is announced to the media controls and views.
    PlaybackState* state = nullptr;

    // The current entry's details.
    PlaybackLibrary* library = nullptr;
    std::shared_ptr<CoverLookup> covers;
    std::shared_ptr<CurrentLyricsLoader> lyrics;
    // The colours of the cover; none leaves them unset.
    std::shared_ptr<CoverColoring> coverColors;
    // The bus the controller listens on (app resumed, song updated, tag lyrics).
    EventBus* bus = nullptr;
};

// Owns the one current play queue (or none) and makes the edits to it. Every
// edit that changes the list announces the play order on the controller's own
// stream (kind queue); every edit that may change the current song reloads its
// details, which announces the current entry (kind audioInfo, and the playback
// state's entry). The players are handed the current entry at every change;
// they never read the queue. UI thread only.
class QueueController
{
public:
    explicit QueueController(QueuePlayers& players = QueuePlayers::none(), QueueControllerContext context = {});
    ~QueueController();
    QueueController(const QueueController&) = delete;
    QueueController& operator=(const QueueController&) = delete;

    const std::optional<PlayQueue>& queue() const { return m_queue; }
    std::optional<PlayQueue>& queue() { return m_queue; }
    // Replaces the queue without announcing it; the players hold its entry.
    void setQueue(std::optional<PlayQueue> queue);
    const std::optional<AudioInfo>& lastLoadedSong() const { return m_lastLoadedSong; }

    PlayerEventChannel& events() { return m_events; }
    QueueSearchContext searchContext() const;

    // With a mode: switch to it (nothing when the queue already has it). Else
    // with cycle: all -> shuffle -> one -> all. Else only the play order is
    // rebuilt. Every rebuild in shuffle draws a new order.
    void setPlayMode(bool cycle = true, std::optional<PlayMode> mode = std::nullopt);
    // The entry is appended to the songs and its index placed at `position` of
    // the play order; the current position does not move.
    void insertIntoQueue(int position, AudioInfo entry);
    void removeFromQueue(int position);
    QCoro::Task<void> jumpToQueueIndex(int position);
    QCoro::Task<void> playQueueSong(QString songId);
    void clearQueue();
    bool isSameQueue(const PlayQueue& request) const;
    QList<AudioInfo> currentQueueSongs() const;
    std::optional<AudioInfo> currentQueueNextSong() const;

    // With a replacement: puts it in place of the current entry, keeping the
    // cover and lyrics. Without: reloads the entry from the library, then its
    // cover and lyrics, and announces it.
    QCoro::Task<void> loadCurrentSongDetails(std::optional<AudioInfo> replacement = std::nullopt);

    // Every play of a list from a chosen song: refused before the players are
    // ready, dropped within 500 ms of an accepted one.
    void playQueue(PlayQueue request);
    QCoro::Task<void> startQueue(PlayQueue request);
    // True when it moved or restarted the same position; false at the end.
    QCoro::Task<bool> skipToNext();
    QCoro::Task<bool> skipToPrevious();
    QCoro::Task<void> playNextAndResume();
    QCoro::Task<void> playPreviousAndResume();

    void handleAppLifecycle(const AppLifecycleEvent& event);
    void handleSongUpdated(const SongUpdatedEvent& event);
    QCoro::Task<void> handleTagLyrics(SongTagLyricEvent event);

    // The current entry as a player takes it; none without one.
    std::optional<PlayItem> currentItem() const;
    // A player joins: it is handed the current entry, starting at the saved
    // position, and restores it.
    void attachPlayer(Player& player);
    // After a player finished its song: the next one, then that player goes on.
    QCoro::Task<void> advanceAfterFinishing(Player* finished);

private:
    QCoro::Task<bool> skipTo(std::optional<int> position);
    Player* player() const;
    AudioInfo* currentEntry();
    QCoro::Task<void> applyCover(QString id, QCoro::Task<EntryCoverResult> lookup);
    void announceQueue();
    void announceEntry(std::optional<AudioInfo> entry);
    void handOver();
    void reloadWithoutWaiting();

    QueuePlayers& m_players;
    QueueControllerContext m_context;
    std::optional<PlayQueue> m_queue;
    std::optional<AudioInfo> m_lastLoadedSong;
    PlayerEventChannel m_events;
    DebouncedAction m_cacheTrim;
    // Counts replacements of the queue.
    quint64 m_queueGeneration = 0;
    std::vector<Subscription> m_subscriptions;
    // Every coroutine of the controller holds this weakly and stops at its
    // next step once the controller is gone (the controller is no QObject).
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
