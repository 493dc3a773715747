/*
 * Gathers what a now-playing page shows from the services it is given: tab titles, cover rotation,
 * a blurred cover, a pending seek and the hiding of idle controls. Setters ignore an unchanged
 * value, store a new one, refresh what depends on it and then emit a signal. setServices is the
 * hub: it returns the idle timer and the screen lock to the old services before it connects to the
 * new ones. The services are held by a pointer that clears itself when they are destroyed, so
 * methods test it before use.
 */
#include "nowplaying/NowPlayingController.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "core/AppNotifiers.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "nowplaying/BlurredCoverModel.h"
#include "nowplaying/NowPlaying.h"
#include "playback/PlaybackState.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "shell/Scheduler.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The play call waits for the seek to finish, so sound does not start at the old position. If the
// seek throws, play is not reached. The pointer is copied into the coroutine and must stay valid
// until both calls are done.
QCoro::Task<void> seekAndPlay(Player* player, std::chrono::milliseconds position, bool play)
{
    co_await player->seek(position);
    if (play)
        co_await player->play();
}

} // namespace

NowPlayingController::NowPlayingController(QObject* parent)
    : QObject(parent)
    , m_tabTitles(new RowListModel<QString>({ { "title", [](const QString& title) { return title; } } }, this))
{
    // The defaults are wide and landscape, so the first titles are the suggestions and the lyrics.
    readTabTitles();
}

void NowPlayingController::readTabTitles()
{
    const QString suggestion = QCoreApplication::translate("NowPlayingController", "Suggestion");
    const QString song = QCoreApplication::translate("NowPlayingController", "Song");
    const QString lyrics = QCoreApplication::translate("NowPlayingController", "Lyrics");
    // The order has to match the tab indexes used elsewhere: among three tabs the lyrics are index
    // 2, which pageKeepsScreenOn looks for, and among two tabs it looks for index 1.
    const QList<QString> titles = !m_wide ? QList<QString> { suggestion, song, lyrics }
        : m_landscape                     ? QList<QString> { suggestion, lyrics }
                                          : QList<QString> { suggestion, song };
    m_tabTitles->assign(titles, [](const QString& title) { return title; });
}

void NowPlayingController::setLandscape(bool landscape)
{
    if (landscape == m_landscape)
        return;
    // Orientation changes only the titles. The lock does not depend on it, so updateKeepScreenOn
    // is not called as it is in setWide.
    m_landscape = landscape;
    readTabTitles();
    Q_EMIT tabsChanged();
}

NowPlayingController::~NowPlayingController()
{
    cancelIdleTimer();
    // A page that goes gives back its share, whatever tab it was on.
    if (m_services && m_holdsScreen)
        m_services->keepScreenOn(this, false);
}

void NowPlayingController::setServices(NowPlaying* services)
{
    if (services == m_services)
        return;
    // The timer id means something only to the scheduler that issued it, so it is cancelled while
    // m_services still points to the old services.
    cancelIdleTimer();
    // One of the slots is a lambda, which cannot be named in a disconnect call, so the handles are
    // kept and cut one by one.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_services && m_holdsScreen)
        m_services->keepScreenOn(this, false);
    // Cleared so that updateKeepScreenOn below sees a difference and asks the new services for the
    // lock.
    m_holdsScreen = false;
    m_services = services;
    // New services, a new cover of their own (none in the remote's form).
    m_blurredCover.reset();
    if (m_services && !m_tvForm) {
        m_blurredCover = m_services->makeBlurredCover();
        m_blurredCover->setCover(m_services->coverFile());
    }
    if (m_services) {
        ControlBarViewModel* bar = m_services->bar();
        m_connections.append(connect(bar, &ControlBarViewModel::songChanged, this, &NowPlayingController::songChanged));
        m_connections.append(
            connect(bar, &ControlBarViewModel::playingChanged, this, &NowPlayingController::updateRotation));
        m_connections.append(
            connect(bar, &ControlBarViewModel::panelOpenChanged, this, &NowPlayingController::updateKeepScreenOn));
        m_connections.append(
            connect(m_services, &NowPlaying::appearanceChanged, this, &NowPlayingController::updateRotation));
        m_connections.append(
            connect(bar, &ControlBarViewModel::progressChanged, this, &NowPlayingController::seekChanged));
        // A new song changes position and duration, so the seek properties are announced as well
        // as the cover.
        m_connections.append(connect(bar, &ControlBarViewModel::songChanged, this, &NowPlayingController::seekChanged));
        // The bar's time text follows the sleep timer too.
        m_connections.append(
            connect(bar, &ControlBarViewModel::timeTextChanged, this, &NowPlayingController::sleepTextChanged));
        if (PlayerGlobals* players = m_services->players()) {
            // A pending offset was chosen against the track that just ended. Left in place, an
            // offset of 10 would move the shown position of the next song by 10 s.
            m_connections.append(connect(&players->state(), &PlaybackState::trackCompleted, this, [this] {
                if (m_offsetSeconds == 0)
                    return;
                m_offsetSeconds = 0;
                Q_EMIT seekChanged();
            }));
        }
        // setOnScreen starts the timer only on a change, so a page already on screen when its
        // services arrive needs the start here.
        if (m_onScreen)
            resetIdleTimer();
    }
    // This also runs with null services: the rotation then becomes reset, and updateKeepScreenOn
    // returns at once.
    updateRotation();
    updateKeepScreenOn();
    Q_EMIT servicesChanged();
    Q_EMIT blurredCoverChanged();
    Q_EMIT seekChanged();
    Q_EMIT sleepTextChanged();
}

void NowPlayingController::setTvForm(bool tvForm)
{
    if (tvForm == m_tvForm)
        return;
    m_tvForm = tvForm;
    updateBlurredCover();
    updateKeepScreenOn();
    Q_EMIT inputsChanged();
}

void NowPlayingController::updateBlurredCover()
{
    // The remote's page draws the panel's cover: a second one would blur
    // every new cover again for nothing.
    const bool want = m_services && !m_tvForm;
    // Compares the wish with whether a model exists, so an existing cover is neither rebuilt nor
    // blurred again.
    if (want == bool(m_blurredCover))
        return;
    if (want) {
        m_blurredCover = m_services->makeBlurredCover();
        m_blurredCover->setCover(m_services->coverFile());
    } else {
        m_blurredCover.reset();
    }
    Q_EMIT blurredCoverChanged();
}

void NowPlayingController::setThreeTabsIndex(int index)
{
    if (index == m_threeTabs)
        return;
    m_threeTabs = index;
    updateKeepScreenOn();
    Q_EMIT tabsChanged();
}

void NowPlayingController::setTwoTabsIndex(int index)
{
    if (index == m_twoTabs)
        return;
    m_twoTabs = index;
    updateKeepScreenOn();
    Q_EMIT tabsChanged();
}

void NowPlayingController::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    readTabTitles();
    updateKeepScreenOn();
    Q_EMIT tabsChanged();
}

void NowPlayingController::setTabSwipe(bool busy)
{
    // The two flags are opposites, so being different means nothing changes. With swiping on, busy
    // = false returns here, while busy = true goes on and turns it off.
    if (busy != m_tabSwipeEnabled)
        return;
    m_tabSwipeEnabled = !busy;
    Q_EMIT tabSwipeEnabledChanged();
}

void NowPlayingController::updateKeepScreenOn()
{
    if (!m_services)
        return;
    // The remote's form looks only at onScreen. Otherwise the panel must be open on the last tab:
    // wide with m_twoTabs at 1 holds the lock, at 0 gives it back.
    const bool want
        = m_tvForm ? m_onScreen : pageKeepsScreenOn(m_services->bar()->panelOpen(), m_wide, m_threeTabs, m_twoTabs);
    // Calls keepScreenOn only when the answer changes, so each take is paired with one release.
    if (want == m_holdsScreen)
        return;
    m_holdsScreen = want;
    m_services->keepScreenOn(this, want);
}

void NowPlayingController::updateRotation()
{
    const RotationStep step = m_services
        ? pageRotation(m_services->powerSaveMode(), m_services->circleCoverStyle(), m_services->playing())
        : RotationStep::reset;
    if (step == m_rotation)
        return;
    m_rotation = step;
    Q_EMIT rotationChanged();
}

QVariantMap NowPlayingController::columnParts(double heightLimit) const
{
    // An empty optional passes every threshold, so a negative height shows all three parts.
    const ControlsColumnParts parts
        = controlsColumnParts(heightLimit < 0 ? std::nullopt : std::optional<double>(heightLimit));
    return { { QStringLiteral("titleLinks"), parts.titleLinks }, { QStringLiteral("lyricLine"), parts.lyricLine },
        { QStringLiteral("progress"), parts.progress } };
}

QVariantMap NowPlayingController::wideSplit(double availableHeight) const
{
    const WideControlsSplit split = wideControlsSplit(availableHeight);
    return { { QStringLiteral("coverHeight"), split.coverHeight },
        { QStringLiteral("columnLimit"), split.columnLimit } };
}

void NowPlayingController::songChanged()
{
    updateRotation();
    // There is no cover model in the remote's form, so this is skipped there.
    if (m_blurredCover && m_services)
        m_blurredCover->setCover(m_services->coverFile());
}

void NowPlayingController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT inputsChanged();
}

void NowPlayingController::setOnScreen(bool onScreen)
{
    if (m_onScreen == onScreen)
        return;
    m_onScreen = onScreen;
    updateKeepScreenOn();
    if (onScreen)
        resetIdleTimer();
    else
        cancelIdleTimer();
    Q_EMIT inputsChanged();
}

bool NowPlayingController::overlayShowing() const
{
    return m_services && m_services->overlayShowing();
}

void NowPlayingController::cancelIdleTimer()
{
    // If the services are already gone there is no scheduler left to ask, and only the stored id
    // is dropped.
    if (m_idleTimer && m_services)
        m_services->scheduler().cancel(*m_idleTimer);
    m_idleTimer.reset();
}

void NowPlayingController::resetIdleTimer()
{
    cancelIdleTimer();
    // Focus is requested before controlsHiddenChanged, here and in idleTimeout, so a directly
    // connected listener still reads the old controlsHidden while it moves focus.
    if (m_controlsHidden && m_active && !overlayShowing()) {
        Q_EMIT focusPlayPause();
        setControlsHidden(false);
    }
    if (!m_services)
        return;
    // The scheduled callback holds a guarded pointer and does nothing if the controller has been
    // destroyed before it runs.
    QPointer<NowPlayingController> self(this);
    m_idleTimer = m_services->scheduler().schedule(idleMs, [self] {
        if (self)
            self->idleTimeout();
    });
}

void NowPlayingController::idleTimeout()
{
    // Not started again: the next key press starts it.
    m_idleTimer.reset();
    // Checked when the time is up, because setActive and toggleSection can change these values
    // during the wait without touching the timer.
    if (m_section != 0 || !m_active || !m_onScreen || overlayShowing())
        return;
    Q_EMIT focusPlayPause();
    setControlsHidden(true);
}

void NowPlayingController::setControlsHidden(bool hidden)
{
    if (m_controlsHidden == hidden)
        return;
    m_controlsHidden = hidden;
    Q_EMIT controlsHiddenChanged(hidden);
}

void NowPlayingController::keyActivity()
{
    resetIdleTimer();
}

void NowPlayingController::watchKeysOf(QObject* window)
{
    if (m_window == window)
        return;
    // The filter is taken off the previous window first, so its keys no longer count for this
    // page. A destroyed window has already become null here.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool NowPlayingController::eventFilter(QObject* watched, QEvent* event)
{
    // A held key can produce auto-repeat releases. Skipping them makes one long press count once,
    // when the key is let go.
    if (event->type() == QEvent::KeyRelease && m_onScreen && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        keyActivity();
    return QObject::eventFilter(watched, event);
}

void NowPlayingController::toggleSection(int section)
{
    if (section != 1 && section != 2)
        return;
    // Pressing the button of the open section goes back to 0: from 1, toggling 1 gives 0, and
    // toggling 2 gives 2.
    m_section = m_section == section ? 0 : section;
    Q_EMIT sectionChanged();
}

qint64 NowPlayingController::positionMs() const
{
    return m_services ? m_services->bar()->positionMs() : 0;
}

qint64 NowPlayingController::durationMs() const
{
    return m_services ? m_services->bar()->durationMs() : 0;
}

qint64 NowPlayingController::pendingPositionMs() const
{
    // At 3000 ms with an offset of -4 the sum is -1000, which becomes 0. The upper limit is kept
    // at 0 or more because clamp needs its bounds in order, even when the duration is negative.
    const qint64 pending = positionMs() + qint64(m_offsetSeconds) * 1000;
    return std::clamp<qint64>(pending, 0, std::max<qint64>(0, durationMs()));
}

QString NowPlayingController::clockText(qint64 ms)
{
    // Part seconds are cut off and minutes do not roll over into hours: 75500 ms gives 01:15 and
    // 3725000 ms gives 62:05.
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString NowPlayingController::positionText() const
{
    return clockText(positionMs());
}

QString NowPlayingController::durationText() const
{
    return clockText(durationMs());
}

double NowPlayingController::playedFraction() const
{
    const qint64 duration = durationMs();
    // Guards the division while no duration is known.
    if (duration <= 0)
        return 0;
    return std::clamp(double(positionMs()) / double(duration), 0.0, 1.0);
}

QString NowPlayingController::sleepText() const
{
    return m_services ? m_services->sleepTimerText() : QString();
}

void NowPlayingController::seekStep(int direction)
{
    if (direction == 0)
        return;
    // Only the sign of direction counts. Three steps right add up to 6, and the player is not
    // touched until commitSeek.
    m_offsetSeconds += direction > 0 ? seekStepSeconds : -seekStepSeconds;
    Q_EMIT seekChanged();
}

void NowPlayingController::commitSeek()
{
    PlayerGlobals* players = m_services ? m_services->players() : nullptr;
    Player* player = players ? players->currentPlayer() : nullptr;
    // Read before the offset is cleared, since pendingPositionMs depends on it. The other way
    // round the target would be the current position.
    const qint64 target = pendingPositionMs();
    m_offsetSeconds = 0;
    Q_EMIT seekChanged();
    if (!player)
        return;
    // A paused player is started after the seek, while one that is playing only gets the seek.
    const bool paused = !players->state().playing();
    startTask(this, seekAndPlay(player, std::chrono::milliseconds(target), paused), u"跳转失败: "_s);
}

void NowPlayingController::seekFocusChanged(bool focused)
{
    // Gaining focus keeps the offset, and with nothing pending no signal is sent.
    if (focused || m_offsetSeconds == 0)
        return;
    m_offsetSeconds = 0;
    Q_EMIT seekChanged();
}
