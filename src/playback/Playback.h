#pragma once

#include "core/Enums.h"
#include "covers/CoverServices.h"
#include "library/CurrentLibrary.h"
#include "lyrics/LyricServices.h"
#include "playback/AudioInfo.h"
#include "playback/CurrentLyricLine.h"
#include "playback/MediaControlActions.h"
#include "playback/PlaybackNotices.h"
#include "playback/QueuePersistence.h"
#include "playback/QueueServices.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppSettings;
class AudioCacheStore;
class CurrentLyricLineTracker;
class CastLayer;
class CoverColoring;
class EventBus;
class FlagNotifier;
class HttpClient;
class LocalPlayer;
class MediaBuilder;
class MediaSessionHandler;
class MprisService;
class MusicService;
class PlaybackLibrary;
class PlaybackReporter;
class PlaybackServers;
class Player;
class PlayerGlobals;
class QueueController;

// What the running program hands to its playback engine. Every pointer may be
// null: without settings the defaults hold, without a library no queue is
// saved or restored, without a music service nothing streams.
struct PlaybackParts
{
    // Offline only what is on disk is played next.
    Connectivity& connectivity = Connectivity::none();
    // A request refused before the players are ready, a song that could not be played.
    PlaybackNotices& notices = PlaybackNotices::none();
    // The media controls' Raise and Quit, their favourite and desktop-lyrics switches.
    MediaControlActions& actions = MediaControlActions::none();
    // The play reporter tells the current server of plays and counts them in its library.
    CurrentServer& server = CurrentServer::none();
    CurrentLibrary& currentLibrary = CurrentLibrary::none();
    EventBus* bus = nullptr;
    AppSettings* settings = nullptr;
    MusicService* music = nullptr;
    // What the current song's cover and lyrics are looked up through.
    CoverServices covers;
    LyricServices lyrics;
    PlaybackLibrary* library = nullptr;
    AudioCacheStore* cache = nullptr;
    // The downloader's client, shared with the download queue: the play
    // reporter pre-fetches through it. None: no play reporter.
    HttpClient* downloads = nullptr;
    FlagNotifier* nowPlayingOpen = nullptr;
    // Set on the audio engine before it starts.
    QMap<QString, QString> engineOptions;
    // Whether the media controls go on the session bus.
    bool mediaControls = true;
    // The colours of the current song's cover; none leaves them unset.
    std::shared_ptr<CoverColoring> coverColors;
};

// The playback engine of the running program: the player globals with their
// queue controller, the queue persistence, and, once restoreQueueAndPlayers
// ran, the local and the DLNA player, the play reporter and the desktop media
// controls.
class Playback final : private QueueStore, private PlaybackStartup, private LyricTrackerSongs
{
public:
    explicit Playback(PlaybackParts parts);
    ~Playback() override;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    PlayerGlobals& globals() { return *m_globals; }
    QueueController& queueController();
    QueuePersistence& persistence() { return *m_persistence; }
    // None until the players exist.
    Player* currentPlayer() const;
    LocalPlayer* localPlayer() const { return m_localPlayer; }
    // Asked for once the window has drawn, also before the players exist: the
    // local player's proxy starts, and its engine uses the audio output found
    // in the background (MpvEngine::useOutputFoundAhead).
    void prepareLocalPlayback();
    void useOutputFoundAhead(const QString& output);
    MprisService* mediaControls() const { return m_mpris.get(); }
    // The current lyric line of what plays.
    CurrentLyricLineTracker& lyricLines() const { return *m_lyricLines; }

    // Once: the saved queue back, the players made and wired, the media controls.
    QCoro::Task<void> restoreQueueAndPlayers();
    // Another server became current: its predecessor's queue, saved queue and
    // playback go.
    QCoro::Task<void> clearForServerChange();

    // The menus' and controls' commands; nothing happens without a player.
    void togglePlayPause();
    void play();
    void previous();
    void next();

private:
    // The queue's store: the persistence and the audio cache.
    void requestSave() override;
    QCoro::Task<void> storeLongAudioProgress() override;
    bool cachedOnDisk(const AudioInfo& entry) const override;
    void trimAudioCache() override;
    // The lyric tracker's songs: the queue's current and next entry.
    std::optional<LyricLineSong> currentSong() const override;
    std::optional<NextSongTexts> nextSong() const override;

    // What the persistence's restore makes once the queue is back.
    std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> createPlayers() override;
    void startPlayReporter() override;
    QCoro::Task<void> initMediaControls() override;

    PlaybackParts m_parts;
    std::unique_ptr<PlaybackServers> m_servers;
    // Stands in for the library when none was handed in.
    std::unique_ptr<PlaybackLibrary> m_noLibrary;
    std::unique_ptr<HttpClient> m_castHttp;
    std::unique_ptr<CastLayer> m_cast;
    // Asked by the players on every position: goes after them.
    std::unique_ptr<CurrentLyricLineTracker> m_lyricLines;
    // Declared before what subscribes to it, so that it goes last.
    std::unique_ptr<PlayerGlobals> m_globals;
    std::unique_ptr<QueueSettings> m_queueSettings;
    std::unique_ptr<QueuePersistence> m_persistence;
    std::unique_ptr<PlaybackReporter> m_reporter;
    std::unique_ptr<MediaSessionHandler> m_session;
    std::unique_ptr<MprisService> m_mpris;
    LocalPlayer* m_localPlayer = nullptr;
    bool m_prepareLocal = false;
    QString m_outputFoundAhead;
};
