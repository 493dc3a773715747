/*
 * Decides when the lyric overlay window is open and what state it is sent, from the user's switch,
 * playback changes and the app's lifecycle. The event handlers do nothing while the switch is off
 * and start showing or closing as tasks; the toggle awaits the same two coroutines and changes the
 * switch itself. Each state passes through one sender, which depends on the open flag that showing
 * sets and closing clears.
 */
#include "lyrics/DesktopLyricBridge.h"

#include <QCoreApplication>

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "platform/OverlayWindowService.h"
#include "preferences/AppSettings.h"

#include <exception>

using namespace Qt::StringLiterals;

// One shared instance, built on the first call, that reports nothing playing and the app in the
// foreground.
DesktopLyricPlayback& DesktopLyricPlayback::none()
{
    class Idle final : public DesktopLyricPlayback
    {
    public:
        bool playing() const override { return false; }
        QString songLine() const override { return {}; }
        bool appInBackground() const override { return false; }
        void publishPlaybackState() override { }
    };
    static Idle idle;
    return idle;
}

DesktopLyricBridge::DesktopLyricBridge(OverlayWindowService* service, DesktopLyricContext context, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_context(std::move(context))
{
    m_closeAfterPause.setSingleShot(true);
    m_closeAfterPause.setInterval(closeAfterPauseMs);
    // Playback may have resumed or the app come forward since the pause, so both are asked again
    // here; the timer itself is not stopped on resume.
    connect(&m_closeAfterPause, &QTimer::timeout, this, [this] {
        if (!m_context.playback.playing() && m_context.playback.appInBackground())
            startTask(this, closeDesktopLyrics(), u"关闭桌面歌词失败："_s);
    });
}

// Points into the live settings, so what the toggle writes through it is what gets saved.
PlayerSettings* DesktopLyricBridge::playerSettings() const
{
    return m_context.settings ? &m_context.settings->playerSettings : nullptr;
}

bool DesktopLyricBridge::enabled() const
{
    const PlayerSettings* settings = playerSettings();
    return settings && settings->enableDesktopLyric;
}

// The result tells whether the overlay is permitted, not whether this call opened it: already open
// or still opening also gives true. A failed permission query counts as a refusal, while a failed
// opening is thrown to the caller.
QCoro::Task<bool> DesktopLyricBridge::showDesktopLyrics()
{
    if (!m_service)
        co_return false;
    bool permitted = false;
    try {
        QCoro::Task<bool> asking = m_service->isPermitted();
        permitted = co_await std::move(asking);
    } catch (const std::exception& error) {
        logWarning(u"查询悬浮窗权限失败："_s + QString::fromLocal8Bit(error.what()));
        permitted = false;
    }
    if (!permitted)
        co_return false;
    // Other handlers can run while the opening is awaited; the second flag keeps them from opening
    // the window twice.
    if (!m_overlayOpen && !m_opening) {
        m_opening = true;
        try {
            QCoro::Task<void> opening
                = m_service->open(QCoreApplication::translate("DesktopLyricBridge", "Desktop lyrics are turned on"));
            co_await std::move(opening);
        } catch (...) {
            // Without this reset, one failed opening would block every later attempt.
            m_opening = false;
            throw;
        }
        m_opening = false;
        // Must be set before the first state is sent, as the sender drops states while it is
        // false.
        m_overlayOpen = true;
        const bool playing = m_context.playback.playing();
        OverlayLyricState first;
        first.isPlaying = playing;
        first.inSettingPage = m_inLyricSettingPage;
        first.inBackground = m_context.playback.appInBackground();
        if (playing)
            first.firstLine = m_context.playback.songLine();
        first.useLastLyric = false;
        if (const PlayerSettings* settings = playerSettings())
            first.playerSettings = *settings;
        sendOverlayState(first);
    }
    co_return true;
}

// States for a closed overlay are dropped, not queued, which is why opening sends a complete one
// of its own.
void DesktopLyricBridge::sendOverlayState(const OverlayLyricState& state)
{
    if (m_overlayOpen && m_service)
        m_service->share(overlayLyricStateToJson(state).toJsonObject());
}

// On the lyric settings page the overlay stays open unless the close is forced. The open flag
// falls only once the service has closed, so a close that throws can be tried again.
QCoro::Task<void> DesktopLyricBridge::closeDesktopLyrics(bool force)
{
    if (!m_overlayOpen || (m_inLyricSettingPage && !force) || !m_service)
        co_return;
    QCoro::Task<void> closing = m_service->close();
    co_await std::move(closing);
    m_overlayOpen = false;
}

// The switch changes only after the overlay was closed or shown; a refused permission leaves it
// off, with nothing saved or published. Turning off forces the close, so it also works from the
// lyric settings page.
QCoro::Task<void> DesktopLyricBridge::toggleDesktopLyrics()
{
    PlayerSettings* settings = playerSettings();
    if (!settings)
        co_return;
    if (settings->enableDesktopLyric) {
        QCoro::Task<void> closing = closeDesktopLyrics(true);
        co_await std::move(closing);
        settings->enableDesktopLyric = false;
    } else {
        QCoro::Task<bool> showing = showDesktopLyrics();
        const bool shown = co_await std::move(showing);
        if (!shown) {
            logWarning(u"未授予悬浮窗权限，不能开启桌面歌词"_s);
            co_return;
        }
        settings->enableDesktopLyric = true;
        // The first state went out with the switch still off, and an overlay
        // whose settings say off draws nothing: it gets the settings as they are now.
        OverlayLyricState switched;
        switched.isPlaying = m_context.playback.playing();
        switched.inSettingPage = m_inLyricSettingPage;
        switched.inBackground = m_context.playback.appInBackground();
        switched.useLastLyric = true;
        switched.playerSettings = *settings;
        sendOverlayState(switched);
    }
    m_context.settings->savePlayerSettings();
    m_context.playback.publishPlaybackState();
    logInfo(u"桌面歌词开关："_s + (settings->enableDesktopLyric ? u"true"_s : u"false"_s));
}

void DesktopLyricBridge::onLyricLine(
    std::optional<QString> current, std::optional<QString> next, std::optional<QString> translation)
{
    if (!enabled())
        return;
    OverlayLyricState state;
    state.isPlaying = m_context.playback.playing();
    state.inSettingPage = m_inLyricSettingPage;
    state.inBackground = m_context.playback.appInBackground();
    // Only an absent line falls back to the song line; a present but empty one is sent as it is.
    state.firstLine = current ? *current : m_context.playback.songLine();
    // The settings cannot be null here, since the enabled check above already needed them. Other
    // display types leave the second line unset.
    switch (playerSettings()->desktopLyricDisplayType) {
    case DesktopLyricDisplayType::doubleLine:
        state.secondLine = next;
        break;
    case DesktopLyricDisplayType::singleLineWithTranslation:
        state.secondLine = translation;
        break;
    default:
        break;
    }
    state.useLastLyric = false;
    sendOverlayState(state);
}

void DesktopLyricBridge::onPlayingChanged()
{
    if (!enabled())
        return;
    const bool playing = m_context.playback.playing();
    // Repeated reports of the same state end here, so a second pause report neither sends again
    // nor restarts the closing timer.
    if (playing == m_lastOverlayPlaying)
        return;
    m_lastOverlayPlaying = playing;
    if (!playing) {
        OverlayLyricState paused;
        paused.inSettingPage = m_inLyricSettingPage;
        paused.inBackground = m_context.playback.appInBackground();
        paused.useLastLyric = true;
        sendOverlayState(paused);
        m_closeAfterPause.start();
    } else if (m_context.playback.appInBackground()) {
        startTask(this, showDesktopLyrics(), std::function<void(bool)>());
    }
}

// Coming forward closes the overlay, except on the lyric settings page, where it is shown. Going
// to the background shows it while playing and otherwise closes it, forced so that an open
// settings page does not keep it.
void DesktopLyricBridge::onLifecycle(const QString& state)
{
    if (!enabled())
        return;
    if (state == u"AppLifecycleState.resumed"_s) {
        if (m_inLyricSettingPage)
            startTask(this, showDesktopLyrics(), std::function<void(bool)>());
        else
            startTask(this, closeDesktopLyrics(), u"关闭桌面歌词失败："_s);
    } else if (state == u"AppLifecycleState.paused"_s) {
        if (m_context.playback.playing())
            startTask(this, showDesktopLyrics(), std::function<void(bool)>());
        else
            startTask(this, closeDesktopLyrics(true), u"关闭桌面歌词失败："_s);
    }
}
