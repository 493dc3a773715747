/*
 * Builds the playback objects from the parts handed in, owns most of them, and passes commands on
 * to the current player. The constructor wires the lyric tracker, the player globals and the queue
 * persistence; createPlayers() later makes the local and DLNA players, and startPlayReporter()
 * does nothing until that has happened. This object is also the queue's store and is handed to the
 * lyric tracker, so calls can come back into it while it is being built or torn down. Several
 * methods therefore test whether a member is still there.
 */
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
#include "playback/PlaybackReporter.h"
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

// An already finished task, for a function that returns a task without being a coroutine itself.
QCoro::Task<void> noStep()
{
    co_return;
}

} // namespace

Playback::Playback(PlaybackParts parts)
    : m_parts(std::move(parts))
{
    // Later code uses both pointers without a check, so the program ends here if one is missing.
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

    // Made before the globals because their context takes a pointer to it. Until m_globals is set,
    // currentSong() answers none.
    m_lyricLines = std::make_unique<CurrentLyricLineTracker>(LyricTrackerContext { *this, settings });

    PlayerGlobalsContext context { std::move(queue) };
    context.lyricTracker = m_lyricLines.get();
    m_globals = std::make_unique<PlayerGlobals>(*m_parts.bus, std::move(context));

    if (settings)
        m_queueSettings = std::make_unique<AppQueueSettings>(*settings);
    m_persistence = std::make_unique<QueuePersistence>(
        *m_globals, library, m_queueSettings ? *m_queueSettings : QueueSettings::none(), *m_parts.bus);
}

Playback::~Playback()
{
    // The controls, the reporter and the persistence listen to the players; they go first.
    m_mpris.reset();
    m_reporter.reset();
    // Each object goes before what it was built on: the MPRIS service before the session, the
    // persistence before the globals, the globals before the lyric tracker. Keep this order when
    // adding a member.
    m_session.reset();
    m_persistence.reset();
    m_globals.reset();
    m_lyricLines.reset();
}

// Events of players going away may still ask for a save: only a living
// persistence takes it.
void Playback::requestSave()
{
    // reset() clears the pointer before it deletes the object, so a save requested while the
    // persistence is being destroyed already finds null here.
    if (m_persistence)
        m_persistence->requestSave();
}

QCoro::Task<void> Playback::storeLongAudioProgress()
{
    // Not a coroutine: the persistence's own task is returned directly, and a finished one when
    // there is no persistence.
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
    // A path from the cache is not enough; the file must exist at the moment of the call. The
    // offline searches for the next and previous song rely on this answer.
    const QString path = m_parts.cache->cachedAudioPath(entry);
    return !path.isEmpty() && QFile::exists(path);
}

void Playback::trimAudioCache()
{
    AudioCacheStore* cache = m_parts.cache;
    // Returns without waiting for the trimming; a failure only reaches the log.
    startTask(cache, cache->enforceAudioCacheLimit(), {}, logFailureAs(u"清理音频缓存失败: "_s));
}

void Playback::prepareLocalPlayback()
{
    // The wish is remembered as well as applied, so this may be called before or after
    // createPlayers(), which looks at the flag. useOutputFoundAhead() works the same way.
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
    // Uses m_globals without a check, so unlike currentSong() it may be called only between the
    // end of the constructor and the start of the destructor.
    return m_globals->queueController();
}

Player* Playback::currentPlayer() const
{
    return m_globals->currentPlayer();
}

// Hands ownership of both players to the caller. m_localPlayer remains a plain pointer for later
// calls, so the local player has to stay alive as long as those can happen.
std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> Playback::createPlayers()
{
    std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> players;
    AppSettings* settings = m_parts.settings;
    LocalPlayerContext local { .notices = m_parts.notices };
    local.servers = m_servers.get();
    local.cache = m_parts.cache;
    local.settings = settings;
    // Without settings this is false.
    local.allowPlayWithOtherApps = settings && settings->personalizationSettings.allowPlayWithOtherApps;
    local.caching.bus = m_parts.bus;
    local.caching.tagReader = std::make_shared<FileTagLyricsReader>();
    local.engineOptions = m_parts.engineOptions;
    auto localPlayer = std::make_unique<LocalPlayer>(*m_parts.bus, std::move(local));
    m_localPlayer = localPlayer.get();
    // The output is passed on before prepare(), so the engine already knows it when the
    // preparation starts.
    if (!m_outputFoundAhead.isEmpty())
        m_localPlayer->engine().useOutputFoundAhead(m_outputFoundAhead);
    if (m_prepareLocal)
        m_localPlayer->prepare();

    // The client and the cast layer are members because the cast layer is built on the client and
    // the DLNA player on the cast layer. The DLNA player also takes its urls from the local
    // player's media builder, so the local player has to be made first.
    m_castHttp = std::make_unique<HttpClient>();
    m_cast = std::make_unique<CastLayer>(*m_castHttp);
    DlnaPlayerContext dlna { .urls = m_localPlayer->mediaBuilder() };

    players.emplace_back(PlayerType::local, std::move(localPlayer));
    players.emplace_back(PlayerType::dlna, std::make_unique<DlnaPlayer>(*m_parts.bus, *m_cast, std::move(dlna)));
    return players;
}

QCoro::Task<void> Playback::initMediaControls()
{
    // The session marks the controls as made, so a repeated call does nothing.
    if (!m_parts.mediaControls || m_session)
        co_return;
    m_session = std::make_unique<MediaSessionHandler>(*m_globals, m_parts.actions);
    AppSettings* settings = m_parts.settings;
    MediaSessionHandler* handler = m_session.get();
    m_mpris = std::make_unique<MprisService>(
        *m_session, MprisContext { .actions = m_parts.actions, .settings = settings, .bus = m_parts.bus });
    // Each new line shows in the media controls: as their title on the lock
    // screen, under their lyric key for the status bar.
    QObject::connect(
        m_lyricLines.get(), &CurrentLyricLineTracker::lyricLineChanged, handler, [this, handler, settings] {
            // The handler is the connection's context object: Qt drops the connection when the
            // handler is destroyed, so the captured pointer is not used after that.
            const std::optional<AudioInfo> song = m_globals->currentSong();
            if (!song || !handler->mediaItem())
                return;
            // Without settings both choices keep the defaults of LyricMediaSettings.
            LyricMediaSettings shown;
            if (settings) {
                shown.enableLockLyric = settings->playerSettings.enableLockLyric;
                shown.enableSystemStatusBarLyric = settings->playerSettings.enableSystemStatusBarLyric;
            }
            handler->updateMediaSessionState();
            handler->replaceMediaItem(lyricMediaItem(*handler->mediaItem(), *song, m_lyricLines->line(), shown));
        });
    // A failed registration is only logged; the session and its lyric updates stay in place.
    if (!m_mpris->registerOnSessionBus())
        logWarning(u"系统媒体控制注册失败"_s);
}

QCoro::Task<void> Playback::restoreQueueAndPlayers()
{
    // The persistence does the restoring and is given this object to work with; this task finishes
    // when the restoring does.
    QCoro::Task<void> restoring = m_persistence->restoreQueueAndPlayers(*this);
    co_await std::move(restoring);
}

void Playback::startPlayReporter()
{
    // Needs the local player, so it has to be called after createPlayers(). An earlier call does
    // nothing and may be repeated; once a reporter exists, further calls do nothing.
    if (m_reporter || !m_parts.downloads || !m_localPlayer)
        return;
    PlaybackReporterContext context {
        .server = m_parts.server, .library = m_parts.currentLibrary, .settings = m_parts.settings
    };
    context.players = m_globals.get();
    context.bus = m_parts.bus;
    context.http = m_parts.downloads;
    context.media = &m_localPlayer->mediaBuilder();
    context.cache = m_parts.cache;
    m_reporter = std::make_unique<PlaybackReporter>(std::move(context));
}

QCoro::Task<void> Playback::clearForServerChange()
{
    logInfo(u"切换服务器，清空播放队列"_s);
    // The pause is awaited before the queue is emptied, and the saved queue is reset last, after
    // the live one is cleared. The queue is looked up again after the pause because it may have
    // changed during the wait.
    Player* player = m_globals->currentPlayer();
    if (player && player->isPlaying())
        co_await player->pause();
    if (m_globals->queueController().queue())
        m_globals->queueController().clearQueue();
    co_await m_persistence->resetSavedQueue();
}

void Playback::togglePlayPause()
{
    // This and the three commands below start their task and return without waiting. With no
    // current player they do nothing, and a failure ends in the log.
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
