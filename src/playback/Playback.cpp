#include "playback/Playback.h"

#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "library/db/LibraryDatabase.h"
#include "playback/AudioCacheStore.h"
#include "playback/CurrentLyricLine.h"
#include "playback/CurrentSongSources.h"
#include "playback/DlnaPlayer.h"
#include "playback/LocalPlayer.h"
#include "playback/MediaSessionHandler.h"
#include "playback/MprisService.h"
#include "playback/PlaybackLibrary.h"
#include "playback/PlaybackServers.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueueController.h"
#include "playback/QueuePersistence.h"
#include "playback/StreamCaching.h"
#include "playback/TaskFailureLog.h"
#include "playback/cast/CastLayer.h"
#include "preferences/AppSettings.h"
#include "servers/http/HttpClient.h"

#include <QFile>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

// Stands in when no music service could be started: nothing streams.
class NoPlaybackServers : public PlaybackServers
{
public:
    bool hasClient(const QString&) const override { return false; }
    QString currentBaseUrl(const QString&) override { return {}; }
    std::optional<QString> streamUrl(
        const QString&, const QString&, AudioFormat, const std::optional<QString>&, AudioQuality) override
    {
        return std::nullopt;
    }
    HttpHeaders playbackHeaders(const QString&) const override { return {}; }
};

QCoro::Task<void> noStep()
{
    co_return;
}

} // namespace

Playback::Playback(PlaybackParts parts)
    : m_parts(std::move(parts))
{
    if (!m_parts.bus || !m_parts.cache)
        qFatal("playback made without its bus or its audio cache");
    if (m_parts.music)
        m_servers = std::make_unique<MusicServicePlaybackServers>(*m_parts.music);
    else
        m_servers = std::make_unique<NoPlaybackServers>();
    // The saved queue goes through the library's own reads and writes.
    if (!m_parts.library)
        m_noLibrary = std::make_unique<NoPlaybackLibrary>();
    PlaybackLibrary& library = m_parts.library ? *m_parts.library : *m_noLibrary;

    AppSettings* settings = m_parts.settings;
    QueueControllerContext queue {
        .settings = settings,
        .connectivity = m_parts.connectivity,
        .store = *this,
        .notices = m_parts.notices,
        .nowPlayingOpen = m_parts.nowPlayingOpen,
    };
    queue.bus = m_parts.bus;
    queue.library = m_parts.library;
    queue.covers = std::make_shared<ServerCoverLookup>(m_parts.covers);
    queue.lyrics = std::make_shared<SourcedLyrics>(m_parts.lyrics);
    queue.coverColors = m_parts.coverColors;

    m_lyricLines = std::make_unique<CurrentLyricLineTracker>(LyricTrackerContext { *this, settings });

    PlayerGlobalsContext context { std::move(queue) };
    context.lyricTracker = m_lyricLines.get();
    m_globals = std::make_unique<PlayerGlobals>(*m_parts.bus, std::move(context));

    QueueSettings queueSettings;
    if (settings)
        queueSettings = queueSettingsOf(*settings);
    m_persistence = std::make_unique<QueuePersistence>(*m_globals, library, std::move(queueSettings), *m_parts.bus);
}

Playback::~Playback()
{
    // The controls and the persistence listen to the players; they go first.
    m_mpris.reset();
    m_session.reset();
    m_persistence.reset();
    m_globals.reset();
    m_lyricLines.reset();
}

// Events of players going away may still ask for a save: only a living
// persistence takes it.
void Playback::requestSave()
{
    if (m_persistence)
        m_persistence->requestSave();
}

QCoro::Task<void> Playback::storeLongAudioProgress()
{
    if (!m_persistence)
        return noStep();
    return m_persistence->storeLongAudioProgress();
}

std::optional<LyricLineSong> Playback::currentSong() const
{
    const std::optional<AudioInfo> song = m_globals ? m_globals->currentSong() : std::nullopt;
    return song ? std::optional(lyricLineSongOf(*song)) : std::nullopt;
}

std::optional<NextSongTexts> Playback::nextSong() const
{
    const std::optional<AudioInfo> next
        = m_globals ? m_globals->queueController().currentQueueNextSong() : std::nullopt;
    return next ? std::optional(nextSongTextsOf(*next)) : std::nullopt;
}

bool Playback::cachedOnDisk(const AudioInfo& entry) const
{
    const QString path = m_parts.cache->cachedAudioPath(entry);
    return !path.isEmpty() && QFile::exists(path);
}

void Playback::trimAudioCache()
{
    AudioCacheStore* cache = m_parts.cache;
    startTask(cache, cache->enforceAudioCacheLimit(), {}, logFailureAs(u"清理音频缓存失败: "_s));
}

void Playback::prepareLocalPlayback()
{
    m_prepareLocal = true;
    if (m_localPlayer)
        m_localPlayer->prepare();
}

void Playback::useOutputFoundAhead(const QString& output)
{
    m_outputFoundAhead = output;
    if (m_localPlayer)
        m_localPlayer->engine().useOutputFoundAhead(output);
}

QueueController& Playback::queueController()
{
    return m_globals->queueController();
}

Player* Playback::currentPlayer() const
{
    return m_globals->currentPlayer();
}

std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> Playback::makePlayers()
{
    std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> players;
    AppSettings* settings = m_parts.settings;
    LocalPlayerContext local { .notices = m_parts.notices };
    local.servers = m_servers.get();
    local.cache = m_parts.cache;
    local.transformSettings
        = [settings] { return settings ? settings->transformSettings : TransformSettings::groupAbsent(); };
    local.playerVolume = [settings] { return settings ? settings->playerSettings.volume : 1.0; };
    local.replayGain
        = [settings] { return settings ? settings->replayGainSettings : ReplayGainSettings::groupAbsent(); };
    local.allowPlayWithOtherApps = settings && settings->personalizationSettings.allowPlayWithOtherApps;
    local.caching.bus = m_parts.bus;
    AudioCacheStore* cache = m_parts.cache;
    local.caching.songsCacheFolder = [cache] { return cache->songsCacheFolder(); };
    local.caching.saveWhenStreaming = [settings] { return !settings || settings->transformSettings.saveWhenStreaming; };
    local.caching.tagReader = std::make_shared<FileTagLyricsReader>();
    local.engineOptions = m_parts.engineOptions;
    auto localPlayer = std::make_unique<LocalPlayer>(*m_parts.bus, std::move(local));
    m_localPlayer = localPlayer.get();
    if (!m_outputFoundAhead.isEmpty())
        m_localPlayer->engine().useOutputFoundAhead(m_outputFoundAhead);
    if (m_prepareLocal)
        m_localPlayer->prepare();

    m_castHttp = std::make_unique<HttpClient>();
    m_cast = std::make_unique<CastLayer>(*m_castHttp);
    DlnaPlayerContext dlna;
    const MediaBuilder* builder = &m_localPlayer->mediaBuilder();
    dlna.streamUrlFor = [builder](const AudioInfo& entry) { return builder->streamUrlFor(entry); };

    players.emplace_back(PlayerType::local, std::move(localPlayer));
    players.emplace_back(PlayerType::dlna, std::make_unique<DlnaPlayer>(*m_parts.bus, *m_cast, std::move(dlna)));
    return players;
}

QCoro::Task<void> Playback::initMediaControls()
{
    if (!m_parts.mediaControls || m_session)
        co_return;
    QueueController& controller = m_globals->queueController();
    MediaSessionContext session;
    session.skipToNext = [&controller] { return controller.playNextAndResume(); };
    session.skipToPrevious = [&controller] { return controller.playPreviousAndResume(); };
    session.isDlnaPlayer = [](const Player& player) { return dynamic_cast<const DlnaPlayer*>(&player) != nullptr; };
    if (m_parts.toggleFavourite) {
        session.toggleFavourite
            = [toggle = m_parts.toggleFavourite](bool makeFavourite, QStringList itemIds) -> QCoro::Task<QString> {
            QCoro::Task<bool> change = toggle(makeFavourite, std::move(itemIds));
            const bool accepted = co_await std::move(change);
            co_return accepted ? u"true"_s : u"false"_s;
        };
    }
    if (m_parts.toggleDesktopLyrics) {
        session.toggleDesktopLyrics = [this] {
            m_parts.toggleDesktopLyrics();
            // The switch shows in the published state.
            m_session->updateMediaSessionState();
        };
    }
    m_session = std::make_unique<MediaSessionHandler>(*m_globals, std::move(session));

    AppSettings* settings = m_parts.settings;
    EventBus* bus = m_parts.bus;
    MediaSessionHandler* handler = m_session.get();
    MprisContext mpris;
    mpris.raise = m_parts.raiseWindow;
    mpris.quit = m_parts.quit;
    mpris.volume = [settings] { return settings ? settings->playerSettings.volume : 1.0; };
    mpris.setVolume = [settings, bus](double volume) {
        if (!settings)
            return;
        settings->playerSettings.volume = qBound(0.0, volume, 1.0);
        settings->savePlayerSettings();
        // The players follow the stored volume.
        bus->fire(VolumeChangedEvent {});
    };
    mpris.setPlayMode = [&controller, handler](PlayMode mode) {
        controller.setPlayMode(false, mode);
        handler->updateMediaSessionState();
    };
    m_mpris = std::make_unique<MprisService>(*m_session, std::move(mpris));
    // Each new line shows in the media controls: as their title on the lock
    // screen, under their lyric key for the status bar.
    QObject::connect(
        m_lyricLines.get(), &CurrentLyricLineTracker::lyricLineChanged, handler, [this, handler, settings] {
            const std::optional<AudioInfo> song = m_globals->currentSong();
            if (!song || !handler->mediaItem())
                return;
            LyricMediaSettings shown;
            if (settings) {
                shown.enableLockLyric = settings->playerSettings.enableLockLyric;
                shown.enableSystemStatusBarLyric = settings->playerSettings.enableSystemStatusBarLyric;
            }
            handler->updateMediaSessionState();
            handler->replaceMediaItem(lyricMediaItem(*handler->mediaItem(), *song, m_lyricLines->line(), shown));
        });
    if (!m_mpris->registerOnSessionBus())
        logWarning(u"系统媒体控制注册失败"_s);
}

QCoro::Task<void> Playback::restoreQueueAndPlayers()
{
    PlaybackStartup startup;
    startup.createPlayers = [this] { return makePlayers(); };
    startup.initMediaControls = [this] { return initMediaControls(); };
    startup.startPlayReporter = [this] {
        if (m_parts.startPlayReporter && m_localPlayer)
            m_parts.startPlayReporter(*m_globals, m_localPlayer->mediaBuilder());
    };
    QCoro::Task<void> restoring = m_persistence->restoreQueueAndPlayers(std::move(startup));
    co_await std::move(restoring);
}

QCoro::Task<void> Playback::clearForServerChange()
{
    logInfo(u"切换服务器，清空播放队列"_s);
    Player* player = m_globals->currentPlayer();
    if (player && player->isPlaying())
        co_await player->pause();
    if (m_globals->queueController().queue())
        m_globals->queueController().clearQueue();
    co_await m_persistence->resetSavedQueue();
}

void Playback::togglePlayPause()
{
    if (Player* player = currentPlayer())
        startTask(player, player->togglePlayPause(), {}, logFailureAs(u"[player]播放失败："_s));
}

void Playback::play()
{
    if (Player* player = currentPlayer())
        startTask(player, player->play(), {}, logFailureAs(u"[player]播放失败："_s));
}

// The controller's moves guard themselves; the player they command is the owner.
void Playback::previous()
{
    if (Player* player = currentPlayer())
        startTask(player, queueController().playPreviousAndResume(), {}, logFailureAs(u"[player]播放上一首失败："_s));
}

void Playback::next()
{
    if (Player* player = currentPlayer())
        startTask(player, queueController().playNextAndResume(), {}, logFailureAs(u"[player]播放下一首失败："_s));
}
