/*
 * Keeps the state of the TV now-playing page between key presses, the scheduler and the control
 * bar. Key releases reach keyActivity, which brings the controls back and restarts the idle timer;
 * when that runs out, idleTimeout may hide them. Seek steps only add to an offset, which
 * commitSeek turns into one seek of the player. The idle timer and the share of the screen lock
 * belong to the current services, so both are given back before the services change or the model
 * goes away.
 */
#include "nowplaying/TvNowPlayingModel.h"

#include "core/ViewModelTask.h"
#include "nowplaying/ControlBarViewModel.h"
#include "nowplaying/NowPlaying.h"
#include "playback/PlaybackState.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "shell/Scheduler.h"

#include <QKeyEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Play waits for the seek to finish, so a paused song resumes at the new position and not at the
// old one.
QCoro::Task<void> seekAndPlay(Player* player, std::chrono::milliseconds position, bool play)
{
    co_await player->seek(position);
    if (play)
        co_await player->play();
}

} // namespace

TvNowPlayingModel::TvNowPlayingModel(QObject* parent)
    : QObject(parent)
{
}

TvNowPlayingModel::~TvNowPlayingModel()
{
    cancelIdleTimer();
    // A share is held just while the page is on screen. The services are a weak pointer, null here
    // if they were destroyed first.
    if (m_services && m_onScreen)
        m_services->keepScreenOn(this, false);
}

void TvNowPlayingModel::setServices(NowPlaying* services)
{
    if (m_services == services)
        return;
    // Comes before m_services changes, because the timer's id means something only to the
    // scheduler that gave it.
    cancelIdleTimer();
    if (m_services) {
        disconnect(m_services->bar(), nullptr, this, nullptr);
        if (m_onScreen)
            m_services->keepScreenOn(this, false);
    }
    // This sender is the playback state, not the bar, so the disconnect above does not cover it
    // and the stored connection is used.
    disconnect(m_trackCompleted);
    m_services = services;
    if (services) {
        ControlBarViewModel* bar = services->bar();
        connect(bar, &ControlBarViewModel::progressChanged, this, &TvNowPlayingModel::seekChanged);
        connect(bar, &ControlBarViewModel::songChanged, this, &TvNowPlayingModel::seekChanged);
        // The bar's time text follows the sleep timer too.
        connect(bar, &ControlBarViewModel::timeTextChanged, this, &TvNowPlayingModel::sleepTextChanged);
        if (PlayerGlobals* players = services->players()) {
            m_trackCompleted = connect(&players->state(), &PlaybackState::trackCompleted, this, [this] {
                if (m_offsetSeconds == 0)
                    return;
                // The offset was meant for the song that just ended and must not carry over to the
                // next one.
                m_offsetSeconds = 0;
                Q_EMIT seekChanged();
            });
        }
        // The page may have come on screen before the services were set; the share and the timer
        // that setOnScreen could not take then are taken here.
        if (m_onScreen) {
            services->keepScreenOn(this, true);
            resetIdleTimer();
        }
    }
    Q_EMIT servicesChanged();
    Q_EMIT seekChanged();
    Q_EMIT sleepTextChanged();
}

void TvNowPlayingModel::setIsTab(bool isTab)
{
    if (m_isTab == isTab)
        return;
    m_isTab = isTab;
    Q_EMIT inputsChanged();
}

void TvNowPlayingModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT inputsChanged();
}

void TvNowPlayingModel::setOnScreen(bool onScreen)
{
    if (m_onScreen == onScreen)
        return;
    m_onScreen = onScreen;
    if (m_services)
        m_services->keepScreenOn(this, onScreen);
    // Leaving the screen keeps controlsHidden as it is; on return, resetIdleTimer shows the
    // controls again if the page is active and no overlay is open.
    if (onScreen)
        resetIdleTimer();
    else
        cancelIdleTimer();
    Q_EMIT inputsChanged();
}

bool TvNowPlayingModel::overlayShowing() const
{
    return m_services && m_services->overlayShowing();
}

void TvNowPlayingModel::cancelIdleTimer()
{
    if (m_idleTimer && m_services)
        m_services->scheduler().cancel(*m_idleTimer);
    // Cleared even without services, so that an old id is never passed to another scheduler.
    m_idleTimer.reset();
}

void TvNowPlayingModel::resetIdleTimer()
{
    cancelIdleTimer();
    if (m_controlsHidden && m_active && !overlayShowing()) {
        Q_EMIT focusPlayPause();
        setControlsHidden(false);
    }
    if (!m_services)
        return;
    // The scheduler keeps this callback and may run it after the model is gone, hence the weak
    // pointer.
    QPointer<TvNowPlayingModel> self(this);
    m_idleTimer = m_services->scheduler().schedule(idleMs, [self] {
        if (self)
            self->idleTimeout();
    });
}

void TvNowPlayingModel::idleTimeout()
{
    // Not started again: the next key press starts it.
    m_idleTimer.reset();
    // Hiding needs the song section, an active page on screen and no overlay. If one of these
    // fails, the controls stay and no timer is left running.
    if (m_section != 0 || !m_active || !m_onScreen || overlayShowing())
        return;
    Q_EMIT focusPlayPause();
    setControlsHidden(true);
}

void TvNowPlayingModel::setControlsHidden(bool hidden)
{
    if (m_controlsHidden == hidden)
        return;
    m_controlsHidden = hidden;
    Q_EMIT controlsHiddenChanged(hidden);
}

void TvNowPlayingModel::keyActivity()
{
    resetIdleTimer();
}

void TvNowPlayingModel::watchKeysOf(QObject* window)
{
    if (m_window == window)
        return;
    // One window is watched at a time; without this, keys of the former window would still count
    // as activity.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool TvNowPlayingModel::eventFilter(QObject* watched, QEvent* event)
{
    // A held key sends repeated releases marked as auto-repeat; they are skipped, so it counts
    // once, when it is let go. The event is not consumed and still reaches the window.
    if (event->type() == QEvent::KeyRelease && m_onScreen && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        keyActivity();
    return QObject::eventFilter(watched, event);
}

void TvNowPlayingModel::toggleSection(int section)
{
    if (section != 1 && section != 2)
        return;
    // With 1 shown, 1 goes back to 0 and 2 switches straight to 2.
    m_section = m_section == section ? 0 : section;
    Q_EMIT sectionChanged();
}

qint64 TvNowPlayingModel::positionMs() const
{
    return m_services ? m_services->bar()->positionMs() : 0;
}

qint64 TvNowPlayingModel::durationMs() const
{
    return m_services ? m_services->bar()->durationMs() : 0;
}

qint64 TvNowPlayingModel::pendingPositionMs() const
{
    const qint64 pending = positionMs() + qint64(m_offsetSeconds) * 1000;
    // At 5 s with an offset of -8 the sum is -3000 and becomes 0. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires; an unknown duration gives
    // 0.
    return std::clamp<qint64>(pending, 0, std::max<qint64>(0, durationMs()));
}

QString TvNowPlayingModel::clockText(qint64 ms)
{
    // Minutes do not wrap into hours: 3725000 ms is 3725 s and reads 62:05. Parts of a second are
    // dropped.
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString TvNowPlayingModel::positionText() const
{
    return clockText(positionMs());
}

QString TvNowPlayingModel::durationText() const
{
    return clockText(durationMs());
}

double TvNowPlayingModel::playedFraction() const
{
    const qint64 duration = durationMs();
    if (duration <= 0)
        return 0;
    return std::clamp(double(positionMs()) / double(duration), 0.0, 1.0);
}

QString TvNowPlayingModel::sleepText() const
{
    return m_services ? m_services->sleepTimerText() : QString();
}

void TvNowPlayingModel::seekStep(int direction)
{
    if (direction == 0)
        return;
    // Only the sign of the direction counts: three steps right make 6 s, whatever number was
    // passed.
    m_offsetSeconds += direction > 0 ? seekStepSeconds : -seekStepSeconds;
    Q_EMIT seekChanged();
}

void TvNowPlayingModel::commitSeek()
{
    PlayerGlobals* players = m_services ? m_services->players() : nullptr;
    Player* player = players ? players->currentPlayer() : nullptr;
    // Must be read before the offset is cleared, or the target would be just the current position.
    const qint64 target = pendingPositionMs();
    m_offsetSeconds = 0;
    Q_EMIT seekChanged();
    if (!player)
        return;
    // A song that is not playing is started after the seek, even with an offset of 0; one that
    // plays is only moved.
    const bool paused = !players->state().playing();
    startTask(this, seekAndPlay(player, std::chrono::milliseconds(target), paused), u"跳转失败: "_s);
}

void TvNowPlayingModel::seekFocusChanged(bool focused)
{
    // After commitSeek the offset is already 0, so losing focus then sends no second signal.
    if (focused || m_offsetSeconds == 0)
        return;
    m_offsetSeconds = 0;
    Q_EMIT seekChanged();
}
