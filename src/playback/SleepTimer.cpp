/*
 * Counts down to an end time and then stops the player or leaves the stop to the end of the song.
 * startSleepTimer sets m_endTime and a one-second ticker; tick compares the clock with that time,
 * announces progress and, once it has passed, ends the countdown before it chooses how to stop.
 * The remaining time is worked out from m_endTime at each call, so late ticks do not add up to an
 * error.
 */
#include "playback/SleepTimer.h"

#include <QCoreApplication>

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "preferences/AppSettings.h"

using namespace Qt::StringLiterals;

SleepTimer::SleepTimer(EventBus* bus, SleepTimerPlayer& player, SleepTimerContext context)
    : m_bus(bus)
    , m_player(player)
    , m_context(std::move(context))
{
}

SleepTimer::~SleepTimer() = default;

QDateTime SleepTimer::now() const
{
    return m_context.now ? m_context.now() : QDateTime::currentDateTime();
}

void SleepTimer::announce()
{
    if (m_bus)
        m_bus->fire(SleepTimerChangedEvent {});
}

void SleepTimer::startSleepTimer(std::chrono::milliseconds duration)
{
    m_ticker.reset();
    // A new countdown also withdraws a stop at the song's end that an earlier one left waiting.
    m_stopAfterCurrentSong = false;
    m_endTime = now().addMSecs(duration.count());
    m_ticker = std::make_unique<QTimer>();
    m_ticker->setInterval(1000);
    m_ticker->callOnTimeout([this] { tick(); });
    m_ticker->start();
    announce();
}

void SleepTimer::cancelSleepTimer()
{
    m_ticker.reset();
    m_endTime.reset();
    announce();
}

void SleepTimer::runStopAction()
{
    // The stop belongs to the player; it reaches nothing of the timer.
    startTask(nullptr, m_player.stopForSleepTimer(), u"自动停止播放失败: "_s);
}

void SleepTimer::tick()
{
    if (!m_endTime)
        return;
    const QDateTime current = now();
    if (current <= *m_endTime) {
        const qint64 remaining = current.msecsTo(*m_endTime) / 1000;
        // Listeners hear every tick in the last minute, but before that only at multiples of 20 s:
        // 120 s left announces, 119 s does not.
        if (remaining < 60 || remaining % 20 == 0)
            announce();
        return;
    }
    logInfo(u"到达预设定时停止时间"_s);
    cancelSleepTimer();
    // Read when the time is up, so a setting changed during the countdown still counts.
    const bool stopAtSongEnd = m_context.settings && m_context.settings->playerSettings.stopWhenSongFinished;
    const bool hasPlayer = m_player.hasCurrentPlayer();
    if (!stopAtSongEnd || !hasPlayer) {
        runStopAction();
        return;
    }
    if (m_player.currentPlayerPlays()) {
        // Playing goes on; the flag alone now carries the stop, as the countdown is already over.
        m_stopAfterCurrentSong = true;
        return;
    }
    runStopAction();
}

std::optional<QString> SleepTimer::sleepTimerRemainingClock() const
{
    if (!m_endTime)
        return std::nullopt;
    // Held at 0 between the end time and the tick that notices it. 3900 s give 1 hour and 65 - 60
    // = 5 minutes, "01:05"; 59 s give "00:00".
    const qint64 seconds = std::max<qint64>(0, now().msecsTo(*m_endTime) / 1000);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - 60 * hours;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QChar(u'0')).arg(minutes, 2, 10, QChar(u'0'));
}

QString SleepTimer::remainingText() const
{
    return sleepTimerRemainingText(currentLanguage() == AppLanguage::chinese);
}

QString SleepTimer::sleepTimerRemainingText(bool chinese) const
{
    if (!m_endTime)
        return QString();
    const AppLanguage language = chinese ? AppLanguage::chinese : AppLanguage::english;
    // Rounded down: 119 s read as 1 minute, and anything under 60 s as about to stop.
    const qint64 minutes = now().msecsTo(*m_endTime) / 60000;
    if (minutes > 0)
        return translatedText(
            language, "SleepTimer", QT_TRANSLATE_N_NOOP("SleepTimer", "Remaining %n minutes"), nullptr, int(minutes));
    return translatedText(language, "SleepTimer", QT_TRANSLATE_NOOP("SleepTimer", "About to stop"));
}

namespace {

class NoSleepTimer final : public SleepTimerControl
{
public:
    bool isRunning() const override { return false; }
    QString remainingText() const override { return QString(); }
    std::optional<QString> remainingClock() const override { return std::nullopt; }
    void cancelSleepTimer() override { }
};

} // namespace

SleepTimerControl& SleepTimerControl::none()
{
    static NoSleepTimer nothing;
    return nothing;
}
