/*
 * Turns play, pause and queue changes into coroutine sequences over an engine, a proxy and audio
 * focus. Opening goes through openCurrentMedia, which starts the proxy if needed, builds the media
 * and hands it to the engine; playSteps then silences the engine, starts it and fades the volume
 * up. The sequences share m_autoPlay, m_pendingSeek, m_restorePosition and the current fade's
 * flag, and each has to be set before the step that reads it. Engine signals come back through the
 * constructor's connections and end in reports, a proxy restart or a failure message.
 */
#include "playback/LocalPlayer.h"

#include "core/Texts.h"
#include "playback/DlnaPlayer.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "playback/AudioCacheStore.h"
#include "playback/CacheFiles.h"
#include "playback/TaskFailureLog.h"
#include "preferences/AppSettings.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

QString flagText(bool flag)
{
    return flag ? u"true"_s : u"false"_s;
}

QString spanText(milliseconds span)
{
    // Wraps after a day, because QTime holds no more: 25 hours print as 01:00:00.000.
    return QTime::fromMSecsSinceStartOfDay(int(span.count() % (24 * 3600 * 1000))).toString(u"HH:mm:ss.zzz"_s);
}

} // namespace

// The proxy asks about the songs it serves, which are the ones this player
// opened: the open media's entry or the item it holds.
std::optional<AudioInfo> LocalPlayer::servedEntry(const QString& audioId) const
{
    // The open media is asked first, since the item may have moved on while the engine still
    // streams the earlier song.
    const std::optional<EngineMedia>& open = m_engine.openMedia();
    if (open && open->audioInfo.id == audioId)
        return open->audioInfo;
    if (item() && item()->entry.id == audioId)
        return item()->entry;
    return std::nullopt;
}

StreamCachingContext LocalPlayer::cachingContext(StreamCachingContext caching)
{
    caching.queue = this;
    return caching;
}

// Empty means that no path is known: there is no cache, or neither the open media nor the item has
// this id.
QString LocalPlayer::expectedCachePath(const QString& audioId) const
{
    const std::optional<AudioInfo> entry = m_context.cache ? servedEntry(audioId) : std::nullopt;
    return entry ? m_context.cache->cachedAudioPath(*entry) : QString();
}

// Returns 0 when no size can be promised: an unknown id, or a cache that picks a quality other
// than the origin. Without a cache the entry's size is used as it is.
qint64 LocalPlayer::expectedSongSize(const QString& audioId) const
{
    const std::optional<AudioInfo> entry = servedEntry(audioId);
    AudioCacheStore* cache = m_context.cache;
    // Only a song sent as it is stored has the library's size.
    if (!entry || (cache && cache->streamQualityFor(*entry, entry->suffix) != AudioQuality::origin))
        return 0;
    return entry->size;
}

QString LocalPlayer::songsCacheFolder() const
{
    return m_context.cache ? m_context.cache->songsCacheFolder() : QString();
}

bool LocalPlayer::saveWhenStreaming() const
{
    return !m_context.settings || m_context.settings->transformSettings.saveWhenStreaming;
}

// Keeps the latest failure of an entry that is open or current and drops others.
// reportMediaFailure waits for it here and removes it after use.
void LocalPlayer::streamFailed(const QString& audioId, const StreamFailure& failure)
{
    if (servedEntry(audioId))
        m_streamFailures.insert(audioId, failure);
}

// The initialisers follow the declaration order in the class: the context is moved into m_context
// first, and the later ones read it from there, not from the emptied parameter.
LocalPlayer::LocalPlayer(EventBus& bus, LocalPlayerContext context, QObject* parent)
    : Player(bus, parent)
    , m_context(std::move(context))
    , m_bus(bus)
    , m_engine(m_context.engineOptions)
    , m_proxy(std::make_unique<LocalProxy>(*m_context.servers, cachingContext(m_context.caching)))
    , m_builder(*m_context.servers, *m_context.cache, m_context.settings)
    , m_focus(m_context.audioFocus ? m_context.audioFocus : &m_grantingFocus)
    , m_openSoon(
          [this] { startTask(this, openCurrentMedia(), {}, logFailureAs(u"[player]同步播放列表失败："_s)); }, 200)
{
    allowPlayWithOtherApps = m_context.allowPlayWithOtherApps;

    connect(&m_engine, &MpvEngine::errorOccurred, this, [this](const QString& message) {
        startTask(this, handleEngineError(message), {}, logFailureAs(u"播放异常："_s));
    });
    connect(&m_engine, &MpvEngine::mediaFailed, this, &LocalPlayer::handleMediaFailure);
    connect(&m_engine, &MpvEngine::devicesChanged, this, [this](const QList<AudioOutputDevice>& devices) {
        QStringList names;
        for (const AudioOutputDevice& device : devices)
            names.append(device.name);
        logDebug(u"可用音频设备："_s + names.join(u", "_s));
        m_bus.fire(devices);
    });
    // buffering runs first, so a pending seek has reached the engine by the time listeners hear
    // that buffering ended.
    connect(&m_engine, &MpvEngine::bufferingChanged, this, [this](bool flag) {
        buffering(flag);
        Q_EMIT bufferingChanged(flag);
    });
    connect(&m_engine, &MpvEngine::currentDeviceChanged, this, [this](const AudioOutputDevice& device) {
        logDebug(u"当前音频设备："_s + device.name);
        m_bus.fire(device);
    });
    connect(&m_engine, &MpvEngine::positionChanged, this, [this] {
        reportPosition({ m_engine.position(), m_engine.bufferedPosition(), m_engine.duration() });
    });
    connect(&m_engine, &MpvEngine::durationChanged, this, [this] { reportDuration(m_engine.duration()); });
    connect(&m_engine, &MpvEngine::playingChanged, this, [this](bool playing) { reportPlaying(playing); });
    connect(&m_engine, &MpvEngine::completedChanged, this,
        [this](bool done) { startTask(this, completed(done), {}, logFailureAs(u"[player]播放完成处理失败："_s)); });

    m_focus->configure(allowPlayWithOtherApps);
    connect(m_focus, &AudioFocus::headphonesUnplugged, this, [this] {
        logDebug(u"[player]耳机拔出，暂停播放"_s);
        m_engine.pause();
    });
    // Ducking is ignored, and nothing here resumes after an interruption: the engine is paused
    // without a fade and stays so until something starts it.
    connect(m_focus, &AudioFocus::interrupted, this, [this](AudioInterruption kind, bool) {
        if (kind == AudioInterruption::duck)
            return;
        if (m_engine.playing() && !allowPlayWithOtherApps) {
            logDebug(u"[player]音频被打断，暂停播放"_s);
            m_engine.pause();
        }
    });

    reportDevices(playableDevices());
}

void LocalPlayer::restore()
{
    if (!item())
        return;
    logDebug(u"开始恢复播放列表"_s);
    // The seek is noted before the opening starts, because openCurrentMedia or buffering picks it
    // up from m_pendingSeek.
    if (item()->startPosition != 0ms) {
        m_pendingSeek = item()->startPosition;
        logDebug(u"恢复播放进度至: "_s + spanText(*m_pendingSeek));
    }
    startTask(this, openCurrentMedia(), {}, logFailureAs(u"[player]同步播放列表失败："_s));
}

void LocalPlayer::onQueueChanged(bool empty)
{
    startTask(this, queueChanged(empty), {}, logFailureAs(u"[player]同步播放列表失败："_s));
}

// play sees that the item's id differs from m_currentMediaSongId and opens the new entry. A player
// that is not playing is left alone here.
void LocalPlayer::onEntryChanged()
{
    if (m_engine.playing())
        startTask(this, play(), {}, logFailureAs(u"[player]播放失败："_s));
}

LocalPlayer::~LocalPlayer()
{
    completeFade();
}

QList<PlayableDevice> LocalPlayer::playableDevices() const
{
    return localPlayableDevices(currentLanguage() == AppLanguage::chinese);
}

// Combines the volume setting with the song's replay gain. A gain of 0.0 counts as missing, so the
// other kind is tried, and with both missing the setting is returned unchanged. The result can
// exceed 1.0; the fades cap what they send to the engine.
double LocalPlayer::effectiveVolume() const
{
    const AppSettings* settings = m_context.settings;
    double volume = settings ? settings->playerSettings.volume : 1.0;
    const ReplayGainSettings gain = settings ? settings->replayGainSettings : ReplayGainSettings {};
    const std::optional<PlayItem>& current = item();
    if (!current || !gain.enable)
        return volume;
    double g = 0.0;
    if (gain.preferAlbumGain)
        g = current->entry.albumGain != 0.0 ? current->entry.albumGain : current->entry.trackGain;
    else
        g = current->entry.trackGain != 0.0 ? current->entry.trackGain : current->entry.albumGain;
    if (g == 0.0)
        return volume;
    // Decibels become a linear factor rounded to hundredths: a gain of -6 without
    // pre-amplification gives 10^(-0.3) = 0.501, so 0.50, and a volume of 0.8 becomes 0.4.
    const double factor = std::round(std::pow(10.0, (g + gain.preAmplification) / 20.0) * 100.0) / 100.0;
    volume *= factor;
    logDebug(u"当前音量："_s + QString::number(volume));
    return volume;
}

// Spreads at most 350 ms over one-percent steps, less when the song has less left. Volume 0.5 with
// ten seconds left gives 350 / 50 = 7 ms a step; full volume gives 3.5, cut to 3 ms. Zero volume
// returns early, as it would divide by zero.
milliseconds LocalPlayer::fadeStepDelay(qint64 remainingMs, double volume)
{
    if (volume == 0.0)
        return 0ms;
    return milliseconds(qint64(double(std::min<qint64>(std::max<qint64>(remainingMs, 0), 350)) / (volume * 100.0)));
}

qint64 LocalPlayer::remainingMs() const
{
    return (m_engine.duration() - m_engine.position()).count();
}

// Cancels the running fade through its shared flag: its loop sees true when it next wakes and
// returns without touching the volume again.
void LocalPlayer::completeFade()
{
    if (m_fade) {
        *m_fade = true;
        m_fade.reset();
    }
}

bool LocalPlayer::requestAudioFocus(bool wanted)
{
    if (!wanted)
        return false;
    if (!m_focus->isConfigured())
        m_focus->configure(allowPlayWithOtherApps);
    if (!m_focus->activate()) {
        logWarning(u"获取音频焦点失败"_s);
        return false;
    }
    return true;
}

// Every coroutine here may resume after the player is gone (a server change,
// the program ending): it holds a guard taken before its first wait and leaves
// at once, without touching a member, when the guard has cleared.
QCoro::Task<void> LocalPlayer::play()
{
    const QPointer<LocalPlayer> self(this);
    // Set before the first wait, so that a refusal during the opening already counts as right
    // after play.
    m_recentlyStarted = true;
    const quint64 generation = ++m_playGeneration;
    co_await playSteps();
    if (!self)
        co_return;
    // Only the newest play may clear the flag. With two plays half a second apart, the first timer
    // finds generation 1 against 2 and leaves it set.
    QTimer::singleShot(1000, this, [self, generation] {
        if (self && self->m_playGeneration == generation)
            self->m_recentlyStarted = false;
    });
}

QCoro::Task<void> LocalPlayer::playSteps()
{
    const QPointer<LocalPlayer> self(this);
    // A media that fails meanwhile ends this start: the player stays stopped.
    const quint64 failures = m_mediaFailures;
    // The guard is tested first, since m_mediaFailures may be read only while the player exists.
    const auto goneOrFailed = [&self, this, failures] { return !self || m_mediaFailures != failures; };
    const std::optional<AudioInfo> current = item() ? std::optional<AudioInfo>(item()->entry) : std::nullopt;
    if (!current) {
        m_currentMediaSongId.reset();
        co_return;
    }
    // The same song with its media still open is a resume and skips the opening.
    // handleMediaFailure resets the id, so a failed song is opened anew.
    if (m_currentMediaSongId == current->id && m_engine.openMedia()) {
        if (m_engine.playing())
            co_return;
    } else {
        m_currentMediaSongId = current->id;
        m_autoPlay = true;
        co_await openCurrentMedia();
        if (goneOrFailed())
            co_return;
    }
    // Stops an older fade, which would otherwise go on writing the volume during this start.
    completeFade();
    co_await QCoro::sleepFor(100ms);
    if (goneOrFailed())
        co_return;
    const double target = effectiveVolume();
    const milliseconds step = fadeStepDelay(remainingMs(), target);
    // Silence comes before the start; otherwise the song would be heard at the old level before
    // fading in.
    co_await fadeOut(false);
    if (goneOrFailed())
        co_return;
    if (!m_engine.playing()) {
        const bool granted = requestAudioFocus(true);
        if (granted) {
            logInfo(u"[player]开始播放"_s);
            m_engine.play();
        }
    }
    co_await fadeVolumeIn(step, target);
    if (goneOrFailed())
        co_return;
    // The controller may have handed over another entry meanwhile.
    m_currentMediaSongId = item() ? std::optional<QString>(item()->entry.id) : std::nullopt;
}

QCoro::Task<void> LocalPlayer::pause()
{
    const QPointer<LocalPlayer> self(this);
    logInfo(u"[player]暂停播放"_s);
    // Cleared before the fade, so that media opened while it runs is not opened for playing.
    m_autoPlay = false;
    co_await fadeOut(true);
    if (!self)
        co_return;
    m_engine.pause();
}

QCoro::Task<void> LocalPlayer::togglePlayPause()
{
    if (!item())
        co_return;
    if (m_engine.playing())
        co_await pause();
    else
        co_await play();
}

QCoro::Task<void> LocalPlayer::seek(milliseconds position)
{
    logInfo(u"[player]跳转至："_s + spanText(position));
    m_engine.seek(position);
    co_return;
}

QCoro::Task<void> LocalPlayer::setRate(double rate)
{
    logInfo(u"[player]设置播放速度："_s + QString::number(rate));
    // Compared before the engine takes the new speed; setting the same rate again emits nothing.
    const bool changed = rate != m_engine.speed();
    m_engine.setSpeed(rate);
    if (changed)
        Q_EMIT rateChanged();
    co_return;
}

QCoro::Task<void> LocalPlayer::setVolume(double volume)
{
    // The engine's scale runs to 100: 0.35 becomes 35, and values outside 0 to 1 are clamped.
    m_engine.setVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
    co_return;
}

QCoro::Task<void> LocalPlayer::fadeOut(bool fade)
{
    // Without a fade, or with nothing playing, the volume drops to zero at once and no wait
    // happens.
    if (!m_engine.playing() || !fade) {
        m_engine.setVolume(0.0);
        co_return;
    }
    const QPointer<LocalPlayer> self(this);
    completeFade();
    co_await QCoro::sleepFor(100ms);
    if (!self)
        co_return;
    const double target = effectiveVolume();
    const milliseconds step = fadeStepDelay(remainingMs(), target);
    // The loop tests its own handle, not m_fade, which may belong to a later fade by the time this
    // one wakes.
    auto handle = std::make_shared<bool>(false);
    m_fade = handle;
    // Counts down to and including 0: a target of 0.5 takes 51 steps. A target of 1.2 stays at the
    // engine's 100 for the first 21 steps, from 120 to 100.
    for (int hundredths = int(std::round(target * 100.0)); hundredths >= 0; --hundredths) {
        if (*handle)
            co_return;
        m_engine.setVolume(std::min(hundredths / 100.0, 1.0) * 100.0);
        co_await QCoro::sleepFor(step);
        if (!self)
            co_return;
    }
    *handle = true;
    if (m_fade == handle)
        m_fade.reset();
}

QCoro::Task<void> LocalPlayer::fadeVolumeIn(milliseconds step, double target)
{
    const QPointer<LocalPlayer> self(this);
    auto handle = std::make_shared<bool>(false);
    // The older fade is flagged before its slot is taken over; overwriting m_fade first would
    // leave that loop running beside this one.
    completeFade();
    m_fade = handle;
    const int last = int(std::round(target * 100.0));
    // A target of 0 takes no step and leaves the level where it was. At 0.5 and 7 ms a step the
    // rise lasts about 350 ms.
    for (int hundredths = 1; hundredths <= last; ++hundredths) {
        if (*handle)
            co_return;
        m_engine.setVolume(std::min(hundredths / 100.0, 1.0) * 100.0);
        co_await QCoro::sleepFor(step);
        if (!self)
            co_return;
    }
    *handle = true;
    // A newer fade has put its own handle there, which must stay so that it can be cancelled.
    if (m_fade == handle)
        m_fade.reset();
}

QCoro::Task<void> LocalPlayer::stop()
{
    logInfo(u"[player]停止播放"_s);
    m_autoPlay = false;
    m_engine.stop();
    co_return;
}

void LocalPlayer::prepare()
{
    if (!m_proxy->isRunning())
        m_proxy->start();
}

QCoro::Task<void> LocalPlayer::openCurrentMedia()
{
    const QPointer<LocalPlayer> self(this);
    // The proxy has to run before the media is built, since proxyUrlFor gives no address without a
    // port.
    if (!m_proxy->isRunning())
        m_proxy->start();
    if (!item())
        co_return;
    const AudioInfo current = item()->entry;
    const std::optional<EngineMedia>& open = m_engine.openMedia();
    const bool mediaIsCurrent = open && open->audioInfo.id == current.id;
    // The position belongs to the media now open, so it is read before that is replaced.
    const milliseconds resume = mediaIsCurrent ? m_engine.position() : 0ms;
    if (!mediaIsCurrent || m_restorePosition) {
        logDebug(u"[player]同步播放列表:"_s + flagText(m_autoPlay));
        if (m_engine.playing())
            m_engine.stop();
        const bool granted = requestAudioFocus(m_autoPlay || m_restorePosition);
        if (granted) {
            co_await fadeOut(false);
            if (!self)
                co_return;
        }
        // A cause left from an earlier attempt would be told as the reason of a new failure.
        m_streamFailures.remove(current.id);
        m_engine.open(m_builder.mediaForSong(current, m_proxy.get()), granted);
        // Media the engine only notes for later does not buffer: it holds the seek itself.
        if (m_pendingSeek && !m_engine.isRunning()) {
            m_engine.seek(*m_pendingSeek);
            m_pendingSeek.reset();
        }
    }
    if (m_restorePosition) {
        m_restorePosition = false;
        if (resume != 0ms) {
            logDebug(u"[player]恢复播放进度至: "_s + spanText(resume));
            m_engine.seek(resume);
        }
    }
}

QCoro::Task<void> LocalPlayer::handleEngineError(QString message)
{
    logError(u"播放异常："_s + redact(message));
    if (!m_recentlyStarted || !message.endsWith(u"Connection refused"_s))
        co_return;
    logError(u"代理服务异常，重启代理服务"_s);
    // Cleared so that one play leads to one proxy restart at most; a further refusal is then
    // handled as a media failure.
    m_recentlyStarted = false;
    m_proxy->start();
    // The song is unchanged, so without this flag openCurrentMedia would keep the media whose
    // address names the old port.
    m_restorePosition = true;
    const QPointer<LocalPlayer> self(this);
    co_await openCurrentMedia();
    if (!self)
        co_return;
    completeFade();
    co_await QCoro::sleepFor(100ms);
    if (!self)
        co_return;
    const double target = effectiveVolume();
    co_await fadeVolumeIn(fadeStepDelay(remainingMs(), target), target);
}

void LocalPlayer::handleMediaFailure(const QString& reason, const QString& lastMessage)
{
    // A refusal right after play restarts the proxy instead.
    const auto refused = [](const QString& text) { return text.endsWith(u"Connection refused"_s); };
    if (m_recentlyStarted && (refused(reason) || refused(lastMessage)))
        return;
    const std::optional<EngineMedia> failed = m_engine.endedMedia();
    AudioInfo entry = failed ? failed->audioInfo : item() ? item()->entry : AudioInfo {};
    // A playSteps that is waiting compares this count with the one it began with and gives up.
    ++m_mediaFailures;
    m_autoPlay = false;
    m_currentMediaSongId.reset();
    completeFade();
    m_engine.stop();
    // One failure is told once, though the engine may end the same media twice.
    if (m_reportingFailures.contains(entry.id))
        return;
    m_reportingFailures.insert(entry.id);
    startTask(
        this, reportMediaFailure(std::move(entry), reason, lastMessage), {}, logFailureAs(u"[player]播放失败："_s));
}

QCoro::Task<void> LocalPlayer::reportMediaFailure(AudioInfo entry, QString reason, QString lastMessage)
{
    // The proxy tells its cause from its own thread, which on a busy machine
    // can come after the engine's end; the cause is worth a short wait.
    const QPointer<LocalPlayer> self(this);
    // Twenty rounds of 25 ms make half a second at most; a cause that is already there costs no
    // wait.
    for (int i = 0; i < 20 && !m_streamFailures.contains(entry.id); ++i) {
        co_await QCoro::sleepFor(25ms);
        if (!self)
            co_return;
    }
    StreamFailure failure;
    if (const auto found = m_streamFailures.constFind(entry.id); found != m_streamFailures.cend()) {
        failure = *found;
    } else {
        // The engine's last message says more than its reason, unless it is
        // only the address it could not open.
        const bool useful = !lastMessage.isEmpty() && !lastMessage.contains(u"://"_s);
        failure = { StreamFailure::Kind::engine, 0, useful ? lastMessage : reason };
    }
    m_streamFailures.remove(entry.id);
    logError(u"[player]播放失败："_s + entry.title + u" "_s + streamFailureLogText(failure));
    // A stream cache file the engine cannot open, or one written from a
    // stream it could not open, is no song: the next play streams it anew.
    // A downloaded file is the user's and stays.
    static const QStringList unreadable { u"unrecognized file format"_s, u"no audio or video data played"_s,
        u"loading failed"_s };
    if (failure.kind == StreamFailure::Kind::engine && unreadable.contains(reason) && m_context.cache
        && !entry.id.isEmpty()) {
        const QString folder = m_context.cache->songsCacheFolder();
        const QString path = m_context.cache->cachedAudioPath(entry);
        if (!folder.isEmpty() && !path.isEmpty() && isInsideFolder(path, folder) && QFileInfo::exists(path)) {
            removeCacheFile(path, folder);
            removeCacheFile(cachingMarkerOf(path), folder);
            logWarning(u"删除无法播放的缓存文件："_s + path);
        }
    }
    // From here on a new failure of the same song is told again.
    m_reportingFailures.remove(entry.id);
    m_context.notices.showFailureToast(streamFailureText(failure, entry.title));
}

QCoro::Task<void> LocalPlayer::queueChanged(bool empty)
{
    const QPointer<LocalPlayer> self(this);
    if (empty)
        co_await pause();
    if (!self)
        co_return;
    m_openSoon();
}

void LocalPlayer::buffering(bool flag)
{
    logDebug(u"缓冲进度："_s + flagText(flag));
    if (flag) {
        // An end of buffering counts only after a start was seen; an unmatched false leaves the
        // pending seek waiting.
        m_buffering = true;
    } else if (m_buffering) {
        m_buffering = false;
        if (m_pendingSeek) {
            m_engine.seek(*m_pendingSeek);
            m_pendingSeek.reset();
        }
    }
}

QCoro::Task<void> LocalPlayer::completed(bool done)
{
    reportTrackCompleted(done);
    if (!done)
        co_return;
    logDebug(u"[player]播放完成，当前歌曲："_s + (item() ? item()->entry.title : QString()));
    if (m_engine.playing()) {
        m_autoPlay = false;
        m_engine.pause();
    }
    Q_EMIT finished();
}

QCoro::Task<void> LocalPlayer::continueAfterFinishing()
{
    logDebug(u"[player]自动播放下一首"_s);
    // completed may have switched this off when the last song ended.
    m_autoPlay = true;
    co_await play();
}
