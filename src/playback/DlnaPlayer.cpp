#include "playback/DlnaPlayer.h"

#include "playback/DetachedTask.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueueController.h"
#include "playback/cast/CastLayer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono;

QList<PlayableDevice> localPlayableDevices(bool chinese)
{
    return { PlayableDevice {
        PlayerType::local, ConnectingState::disconnected, u"local"_s, chinese ? u"本机"_s : u"Current Device"_s } };
}

QList<PlayableDevice> dlnaPlayableDevices(const QList<CastDevice>& devices, const std::optional<CastDevice>& selected)
{
    QList<PlayableDevice> out;
    for (const CastDevice& device : devices) {
        const bool connected = selected && selected->id == device.id;
        out.append(
            PlayableDevice { PlayerType::dlna, connected ? ConnectingState::connected : ConnectingState::disconnected,
                QString::number(device.key), device.name.value_or(device.descriptionName) });
    }
    return out;
}

DlnaPlayer::DlnaPlayer(QueueController& queueController, EventBus& bus, CastLayer& cast, DlnaPlayerContext context)
    : Player(queueController, bus)
    , m_cast(cast)
    , m_context(std::move(context))
{
    m_entries = queueAudioInfoStream(queueController, [this](const std::optional<AudioInfo>& entry) {
        runDetached(onEntryChanged(entry), u"[dlna] 切换歌曲失败: "_s);
    });
    m_deviceChanges = m_cast.castDevices().subscribe([this](const QList<CastDevice>& devices) {
        m_devices = devices;
        publish(PlayerEvent::ofPlayableDevices(dlnaPlayableDevices(devices, selectedDevice)));
    });
    m_stateChanges
        = m_cast.castPlaybackState().subscribe([this](const PlaybackState& state) { onStateChanged(state); });

    m_readingTimer.callOnTimeout(this, [this] {
        if (m_rendererState == PlaybackState::playing)
            runDetached(pollRenderer(true), u"[dlna] 读取进度失败: "_s);
    });
    m_stepTimer.callOnTimeout(this, [this] {
        if (m_rendererState == PlaybackState::playing)
            runDetached(pollRenderer(false), u"[dlna] 更新进度失败: "_s);
    });
    m_readingTimer.start(m_context.readingInterval);
    m_stepTimer.start(m_context.stepInterval);
}

DlnaPlayer::~DlnaPlayer() = default;

QString DlnaPlayer::companionMedia(const AudioInfo& entry) const
{
    if (m_context.companionMediaFor)
        return m_context.companionMediaFor(entry);
    return m_context.streamUrlFor ? m_context.streamUrlFor(entry) : QString();
}

QCoro::Task<void> DlnaPlayer::playDlna()
{
    const std::optional<PlayQueue>& queue = queueController().queue();
    const std::optional<AudioInfo> entry = queue ? queueCurrentSong(*queue) : std::nullopt;
    if (!entry)
        co_return;
    if (m_lastCastSongId == entry->id) {
        // The same song again: the renderer gets Play, Pause and Play.
        co_await m_cast.castPlay();
        co_await pauseDlna();
        co_await m_cast.castPlay();
    } else {
        m_lastCastSongId = entry->id;
        const QString url = m_context.streamUrlFor ? m_context.streamUrlFor(*entry) : QString();
        CastMediaData data { entry->title, entry->album, entry->artist };
        co_await m_cast.castAudioFromUrl(url, std::move(data));
    }
    if (m_context.companion) {
        const std::optional<PlayQueue>& now = queueController().queue();
        if (now && !now->effectiveIndices.isEmpty() && queueCurrentSong(*now)) {
            co_await m_context.companion->stop();
            co_await m_context.companion->open(companionMedia(*entry));
        }
        co_await m_context.companion->play();
    }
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
    co_await m_cast.castSetPosition(position);
}

QCoro::Task<void> DlnaPlayer::toggleDlnaPlayback()
{
    if (m_rendererState == PlaybackState::playing)
        co_await pauseDlna();
    else
        co_await playDlna();
}

QCoro::Task<void> DlnaPlayer::pollRenderer(bool reading)
{
    if (!reading) {
        m_positionInfo = m_positionInfo.withPosition(m_positionInfo.position + 200ms);
        publish(PlayerEvent::ofPosition(m_positionInfo));
        if (m_positionInfo.duration != 0ms && m_positionInfo.position >= m_positionInfo.duration) {
            m_completionThrottle([this] {
                if (m_context.skipToNext)
                    runDetached(m_context.skipToNext(), u"[dlna] 切换到下一首失败: "_s);
            });
        }
        co_return;
    }

    const std::optional<milliseconds> read = co_await m_cast.castGetPosition();
    const std::optional<PlayQueue>& queue = queueController().queue();
    const std::optional<AudioInfo> entry = queue ? queueCurrentSong(*queue) : std::nullopt;
    const PositionInfo fresh { read.value_or(0ms), 0ms, entry ? entry->duration : 0ms };
    if (duration_cast<seconds>(fresh.position) == duration_cast<seconds>(m_positionInfo.position))
        co_return;
    m_positionInfo = fresh;
    if (duration_cast<seconds>(fresh.position) > 0s && m_pendingCompanionSync) {
        m_pendingCompanionSync = false;
        if (m_context.companion)
            co_await m_context.companion->seek(fresh.position);
    }
    publish(PlayerEvent::ofPosition(m_positionInfo));
    publish(PlayerEvent::ofPlaying(m_rendererState == PlaybackState::playing));
}

QCoro::Task<void> DlnaPlayer::onEntryChanged(std::optional<AudioInfo> entry)
{
    if (!entry || entry->id == m_lastCastSongId || m_rendererState != PlaybackState::playing)
        co_return;
    co_await playDlna();
    m_positionInfo = PositionInfo { 0ms, m_positionInfo.buffered, entry->duration };
    runDetached(pollRenderer(true), u"[dlna] 读取进度失败: "_s);
}

void DlnaPlayer::onStateChanged(PlaybackState state)
{
    m_rendererState = state;
    publish(PlayerEvent::ofPlaying(state == PlaybackState::playing));
    if (state == PlaybackState::playing)
        runDetached(pollRenderer(true), u"[dlna] 读取进度失败: "_s);
}
