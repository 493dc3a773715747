#pragma once

#include "core/Helpers.h"
#include "core/Subscription.h"
#include "playback/AudioFocus.h"
#include "playback/LocalProxy.h"
#include "playback/MpvEngine.h"
#include "playback/PlaybackMedia.h"
#include "playback/PlaybackNotices.h"
#include "playback/Player.h"
#include "preferences/ReplayGainSettings.h"
#include "preferences/TransformSettings.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AudioCacheStore;
class EventBus;
class PlaybackServers;

// What the local player reads of the rest of the program.
struct LocalPlayerContext
{
    PlaybackServers* servers = nullptr;
    AudioCacheStore* cache = nullptr;
    // "transform_settings", "volume" of "player_settings" and
    // "replay_gain_settings", read at each use; without settings the
    // defaults, full volume and no replay gain.
    const AppSettings* settings = nullptr;
    // "allowPlayWithOtherApps" of "personalization".
    bool allowPlayWithOtherApps = false;
    // The caching step's context; its queue is this player: the expected cache
    // path and size come from the entries it opened.
    StreamCachingContext caching;
    // None: focus is always granted.
    AudioFocus* audioFocus = nullptr;
    // Set before the engine starts (tests: ao=null).
    QMap<QString, QString> engineOptions;
    // Tells the user that a song could not be played, and why.
    PlaybackNotices& notices = PlaybackNotices::none();
};

// Plays the item it was handed on this computer through the audio engine and
// the local caching proxy, with short volume fades around every start and stop.
class LocalPlayer : public Player, private StreamCacheQueue
{
    Q_OBJECT
public:
    LocalPlayer(EventBus& bus, LocalPlayerContext context, QObject* parent = nullptr);
    ~LocalPlayer() override;

    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> togglePlayPause() override;
    QCoro::Task<void> seek(std::chrono::milliseconds position) override;
    QCoro::Task<void> setRate(double rate) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> fadeOut(bool fade = false) override;
    QCoro::Task<void> stop() override;
    QList<PlayableDevice> playableDevices() const override;
    double effectiveVolume() const override;
    bool isPlaying() const override { return m_engine.playing(); }
    double rate() const override { return m_engine.speed(); }
    // The range of the speed panel.
    RateRange rateRange() const override { return { 0.1, 2.0 }; }
    // Seeks to the item's saved position once its media has buffered.
    void restore() override;
    QCoro::Task<void> continueAfterFinishing() override;

    QCoro::Task<void> openCurrentMedia();
    QCoro::Task<void> fadeVolumeIn(std::chrono::milliseconds step, double target);
    static std::chrono::milliseconds fadeStepDelay(qint64 remainingMs, double volume);
    bool requestAudioFocus(bool wanted);
    // The engine's error stream; restarts the proxy on a refusal right after play.
    QCoro::Task<void> handleEngineError(QString message);
    // The media could not be played: tells the user why, once, and stops on
    // that song; play tries it again.
    void handleMediaFailure(const QString& reason, const QString& lastMessage);
    QCoro::Task<void> reportMediaFailure(AudioInfo entry, QString reason, QString lastMessage);

    MpvEngine& engine() { return m_engine; }
    LocalProxy& proxy() { return *m_proxy; }
    // Starts the proxy ahead of the first song, which otherwise starts it.
    void prepare();
    const MediaBuilder& mediaBuilder() const { return m_builder; }
    bool recentlyStarted() const { return m_recentlyStarted; }
    std::optional<std::chrono::milliseconds> pendingSeek() const { return m_pendingSeek; }

protected:
    void onQueueChanged(bool empty) override;
    void onEntryChanged() override;

private:
    StreamCachingContext cachingContext(StreamCachingContext caching);
    // What the proxy asks of the entries this player opened, at home.
    QString expectedCachePath(const QString& audioId) const override;
    qint64 expectedSongSize(const QString& audioId) const override;
    QString songsCacheFolder() const override;
    bool saveWhenStreaming() const override;
    void streamFailed(const QString& audioId, const StreamFailure& failure) override;
    std::optional<AudioInfo> servedEntry(const QString& audioId) const;
    QCoro::Task<void> playSteps();
    QCoro::Task<void> completed(bool done);
    QCoro::Task<void> queueChanged(bool empty);
    void buffering(bool flag);
    void completeFade();
    qint64 remainingMs() const;

    LocalPlayerContext m_context;
    EventBus& m_bus;
    MpvEngine m_engine;
    std::unique_ptr<LocalProxy> m_proxy;
    MediaBuilder m_builder;
    AudioFocus m_grantingFocus;
    AudioFocus* m_focus;
    std::optional<std::chrono::milliseconds> m_pendingSeek;
    bool m_buffering = false;
    std::optional<QString> m_currentMediaSongId;
    DebouncedAction m_openSoon;
    std::shared_ptr<bool> m_fade;
    bool m_autoPlay = false;
    bool m_restorePosition = false;
    bool m_recentlyStarted = false;
    quint64 m_playGeneration = 0;
    quint64 m_mediaFailures = 0;
    // The songs whose failure is about to be told.
    QSet<QString> m_reportingFailures;
    // What the proxy last saw go wrong with each entry's stream since its media opened.
    QHash<QString, StreamFailure> m_streamFailures;
};
