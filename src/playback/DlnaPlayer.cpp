/*
 * Plays queue entries on a DLNA renderer through the cast layer and keeps an estimate of the
 * renderer's position. Play, pause and seek go out as cast calls, while the renderer's state comes
 * back through a subscription and decides whether the two timers do any work. The slow timer reads
 * the real position and the fast one advances it in between, and the end of a song is detected
 * from that advanced position. An optional muted companion opens the same stream and is moved to
 * the renderer's position once after each start.
 */
#include "playback/DlnaPlayer.h"

#include "core/Texts.h"

#include "playback/TaskFailureLog.h"
#include "playback/cast/CastLayer.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono;

QList<PlayableDevice> localPlayableDevices(bool chinese)
{
    return { PlayableDevice { PlayerType::local, ConnectingState::disconnected, u"local"_s,
        translatedText(chinese ? AppLanguage::chinese : AppLanguage::english, "DlnaPlayer",
            QT_TRANSLATE_NOOP("DlnaPlayer", "Current Device")) } };
}

QList<PlayableDevice> dlnaPlayableDevices(const QList<CastDevice>& devices, const std::optional<CastDevice>& selected)
{
    // The key in decimal becomes the entry's id, but the selection is matched by the device's own
    // id. A selected renderer that is missing from the list leaves all entries disconnected.
    QList<PlayableDevice> out;
    for (const CastDevice& device : devices) {
        const bool connected = selected && selected->id == device.id;
        out.append(
            PlayableDevice { PlayerType::dlna, connected ? ConnectingState::connected : ConnectingState::disconnected,
                QString::number(device.key), device.name.value_or(device.descriptionName) });
    }
    return out;
}

DlnaPlayer::DlnaPlayer(EventBus& bus, CastLayer& cast, DlnaPlayerContext context)
    : Player(bus)
    , m_cast(cast)
    , m_context(std::move(context))
{
    m_deviceChanges = m_cast.castDevices().subscribe([this](const QList<CastDevice>& devices) {
        m_devices = devices;
        reportDevices(dlnaPlayableDevices(devices, selectedDevice));
    });
    m_stateChanges
        = m_cast.castPlaybackState().subscribe([this](const RendererState& state) { onStateChanged(state); });

    // Both timers run for the player's whole life; the state check inside makes them idle unless
    // the renderer is playing.
    m_readingTimer.callOnTimeout(this, [this] {
        if (m_rendererState == RendererState::playing)
            startTask(this, pollRenderer(true), {}, logFailureAs(u"[dlna] 读取进度失败: "_s));
    });
    m_stepTimer.callOnTimeout(this, [this] {
        if (m_rendererState == RendererState::playing)
            startTask(this, pollRenderer(false), {}, logFailureAs(u"[dlna] 更新进度失败: "_s));
    });
    m_readingTimer.start(m_context.readingInterval);
    m_stepTimer.start(m_context.stepInterval);
}

DlnaPlayer::~DlnaPlayer() = default;

QString DlnaPlayer::companionMedia(const AudioInfo& entry) const
{
    return m_context.urls.streamUrlFor(entry);
}

QCoro::Task<void> DlnaPlayer::playDlna()
{
    if (!item())
        co_return;
    // A copy, because the item may change during the waits below.
    const std::optional<AudioInfo> entry = item()->entry;
    if (m_lastCastSongId == entry->id) {
        // The same song again: the renderer gets Play, Pause and Play.
        co_await m_cast.castPlay();
        co_await pauseDlna();
        co_await m_cast.castPlay();
    } else {
        // Set before the wait, so that an onEntryChanged for the same song in the meantime does
        // not cast it a second time.
        m_lastCastSongId = entry->id;
        const QString url = m_context.urls.streamUrlFor(*entry);
        CastMediaData data { entry->title, entry->album, entry->artist };
        co_await m_cast.castAudioFromUrl(url, std::move(data));
    }
    if (m_context.companion) {
        // Only while the queue still has an entry to play.
        if (item()) {
            co_await m_context.companion->stop();
            co_await m_context.companion->open(companionMedia(*entry));
        }
        co_await m_context.companion->play();
    }
    // The companion starts at the beginning, so the next usable reading in pollRenderer moves it
    // to the renderer's position.
    m_pendingCompanionSync = true;
}

QCoro::Task<void> DlnaPlayer::pauseDlna()
{
    co_await m_cast.castPause();
    if (m_context.companion)
        co_await m_context.companion->pause();
}

QCoro::Task<void> DlnaPlayer::seekDlna(std::chrono::milliseconds position)
{
    // m_positionInfo is left alone; the next reading brings the new position in.
    co_await m_cast.castSetPosition(position);
}

QCoro::Task<void> DlnaPlayer::toggleDlnaPlayback()
{
    if (m_rendererState == RendererState::playing)
        co_await pauseDlna();
    else
        co_await playDlna();
}

QCoro::Task<void> DlnaPlayer::pollRenderer(bool reading)
{
    if (!reading) {
        // The step is a fixed 200 ms, so the estimate keeps real time only while stepInterval has
        // that value too.
        m_positionInfo = m_positionInfo.withPosition(m_positionInfo.position + 200ms);
        reportPosition(m_positionInfo);
        // A duration of 0 means unknown and never finishes a song. The position stays past the end
        // for further steps, so the throttle holds back repeated signals.
        if (m_positionInfo.duration != 0ms && m_positionInfo.position >= m_positionInfo.duration)
            m_completionThrottle([this] { Q_EMIT finished(); });
        co_return;
    }

    const std::optional<milliseconds> read = co_await m_cast.castGetPosition();
    const PositionInfo fresh { read.value_or(0ms), 0ms, item() ? item()->entry.duration : 0ms };
    // Within the same whole second the finer local estimate is kept: 12000 ms read against 12400
    // ms changes nothing, 14000 ms replaces it. A failed reading counts as 0 ms.
    if (duration_cast<seconds>(fresh.position) == duration_cast<seconds>(m_positionInfo.position))
        co_return;
    m_positionInfo = fresh;
    // A reading below one second leaves the sync pending, as the renderer may not have started
    // yet. The flag is cleared before the wait so that a second poll does not seek again.
    if (duration_cast<seconds>(fresh.position) > 0s && m_pendingCompanionSync) {
        m_pendingCompanionSync = false;
        if (m_context.companion)
            co_await m_context.companion->seek(fresh.position);
    }
    reportPosition(m_positionInfo);
    reportPlaying(m_rendererState == RendererState::playing);
}

void DlnaPlayer::onEntryChanged()
{
    // While the renderer is not playing, a new entry is not cast here; it waits for the next play.
    if (!item() || item()->entry.id == m_lastCastSongId || m_rendererState != RendererState::playing)
        return;
    startTask(this, castNewEntry(item()->entry), {}, logFailureAs(u"[dlna] 切换歌曲失败: "_s));
}

QCoro::Task<void> DlnaPlayer::castNewEntry(AudioInfo entry)
{
    // The player may be destroyed while the cast is under way, so members are touched again only
    // after this check.
    const QPointer<DlnaPlayer> self(this);
    co_await playDlna();
    if (!self)
        co_return;
    m_positionInfo = PositionInfo { 0ms, m_positionInfo.buffered, entry.duration };
    startTask(this, pollRenderer(true), {}, logFailureAs(u"[dlna] 读取进度失败: "_s));
}

void DlnaPlayer::onStateChanged(RendererState state)
{
    m_rendererState = state;
    reportPlaying(state == RendererState::playing);
    // Reads at once instead of waiting for the next tick of the reading timer.
    if (state == RendererState::playing)
        startTask(this, pollRenderer(true), {}, logFailureAs(u"[dlna] 读取进度失败: "_s));
}
