#pragma once

#include "core/Subscription.h"
#include "library/CurrentLibrary.h"
#include "playback/AudioInfo.h"
#include "playback/PlayQueue.h"
#include "playback/Throttle.h"
#include "servers/CurrentServer.h"
#include "servers/http/HttpRequest.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class AudioCacheStore;
class EventBus;
class HttpClient;
class LibraryRepository;
class LibrarySong;
class MediaBuilder;
class MusicServerClient;
class PlayerGlobals;
struct SongCachedEvent;

// What the reporter reads of the rest of the program.
struct PlaybackReporterContext
{
    // The current server's client is told of plays; its library counts them.
    CurrentServer& server = CurrentServer::none();
    CurrentLibrary& library = CurrentLibrary::none();
    // "saveWhenStreaming" of "transform_settings"; on without settings.
    const AppSettings* settings = nullptr;
    PlayerGlobals* players = nullptr;
    EventBus* bus = nullptr;
    // The downloader's client, shared with the download queue.
    HttpClient* http = nullptr;
    const MediaBuilder* media = nullptr;
    const AudioCacheStore* cache = nullptr;
    // The system clock when empty.
    std::function<QDateTime()> clock;
    // The tick's period; zero starts no timer and the owner calls tick().
    std::chrono::milliseconds tickInterval { 1000 };
    // The clean-up throttle's clock; a monotonic clock when empty.
    Throttle::Clock throttleClock;
};

// Watches the song that plays: reports the play once a quarter of it has been
// heard (scrobble and the library's play count), tells the server of one
// upcoming transcoded song per quarter, and pre-fetches the next song into the
// cache once the current one is complete there. One per process, UI thread.
class PlaybackReporter : public QObject
{
    Q_OBJECT
public:
    explicit PlaybackReporter(PlaybackReporterContext context, QObject* parent = nullptr);
    ~PlaybackReporter() override;

    // One tick of the clock (the timer calls it every second).
    void tick();
    QCoro::Task<void> reportPlay();
    QList<AudioInfo> upcomingSongs(const PlayQueue& queue, int count) const;
    QCoro::Task<bool> notifyUpcomingSong(std::optional<AudioInfo> entry);
    QCoro::Task<void> cacheNextSong(SongCachedEvent event);
    void pruneSongCaches();
    QCoro::Task<bool> downloadSongFile(
        std::shared_ptr<HttpCancelToken> token, HttpHeaders headers, QString path, QString url, qint64 knownSize = 0);
    QCoro::Task<void> updateLibrarySongRow(LibrarySong song);

    const std::optional<QString>& trackedSongId() const { return m_trackedSongId; }
    const std::optional<QDateTime>& playStartTime() const { return m_playStartTime; }
    int nextQuarter() const { return m_nextQuarter; }

    struct Prefetch
    {
        QString file;
        std::shared_ptr<HttpCancelToken> token;
    };
    const QHash<QString, Prefetch>& prefetches() const { return m_prefetches; }

private:
    void startTracking(const std::optional<QString>& id, const QString& source);
    void onPlaying(bool playing);
    void onEntry(const std::optional<AudioInfo>& entry);
    void deleteStaleTempFiles();
    QCoro::Task<void> notifyWithoutWaiting(std::optional<AudioInfo> entry);
    QDateTime now() const;
    std::optional<AudioInfo> currentSong() const;
    std::optional<AudioInfo> nextSong() const;

    PlaybackReporterContext m_context;
    std::optional<QString> m_trackedSongId;
    std::optional<QDateTime> m_playStartTime;
    int m_nextQuarter = 1;
    bool m_completed = false;
    std::chrono::milliseconds m_duration { 0 };
    QHash<QString, Prefetch> m_prefetches;
    Throttle m_pruneThrottle;
    QTimer m_timer;
    std::vector<Subscription> m_subscriptions;
};
