/*
 * Runs the speed sheet and the sleep-timer sheet on a set of sources that bind hands over, called
 * directly or through setService. Until then both models read one shared default set without a
 * player, timer or settings. The speed model copies the player's rate when bound, changes only
 * that copy while the slider moves, and sends it on when the drag ends or a preset is chosen. The
 * timer model keeps no copy of the switch or of TV mode and reads both from its sources at each
 * call.
 */
#include "nowplaying/PlaybackPanels.h"

#include <QCoreApplication>

#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "nowplaying/NowPlaying.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/SleepTimer.h"
#include "preferences/AppSettings.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What an unbound panel reads.
const PlaybackPanelSources& unbound()
{
    // Built on the first call. Its references point at the none() objects, so callers use rate,
    // prompts and window without a null check; sleepTimer and settings are null here and need one.
    static const PlaybackPanelSources sources;
    return sources;
}

} // namespace

PlaybackRate& PlaybackRate::none()
{
    class NoRate final : public PlaybackRate
    {
    public:
        double currentRate() const override { return 1.0; }
        void applyRate(double) override { }
    };
    static NoRate rate;
    return rate;
}

double PlayerGlobalsRate::currentRate() const
{
    // The player is looked up at each call, so a change of the current player needs no new
    // binding.
    Player* player = m_players ? m_players->currentPlayer() : nullptr;
    return player ? player->rate() : 1.0;
}

void PlayerGlobalsRate::applyRate(double rate)
{
    // Not awaited: a quick series of presets reaches the player in order.
    if (Player* player = m_players ? m_players->currentPlayer() : nullptr)
        startTask(nullptr, player->setRate(rate), u"设置播放速度失败: "_s);
}

QString sleepDurationLabel(int minutes, bool chinese)
{
    const AppLanguage language = chinese ? AppLanguage::chinese : AppLanguage::english;
    // The division drops the rest: 60 gives 1 hr, and 90 would too. The entries of durationMinutes
    // from 60 on are multiples of 60, so they lose nothing.
    if (minutes > 59)
        return translatedText(
            language, "PlaybackPanels", QT_TRANSLATE_N_NOOP("PlaybackPanels", "%n hr"), nullptr, minutes / 60);
    return translatedText(
        language, "PlaybackPanels", QT_TRANSLATE_N_NOOP("PlaybackPanels", "%n min"), nullptr, minutes);
}

QString speedText(double speed)
{
    QString text = QString::number(speed, 'g', QLocale::FloatingPointShortest);
    // 1.0 prints as 1 and gets its .0 here; 0.8 already has a point, and a number in exponent form
    // stays as it is.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

PlaybackSpeedModel::PlaybackSpeedModel(QObject* parent)
    : QObject(parent)
    , m_presets(new RowListModel<SpeedPreset>({ { "speed", [](const SpeedPreset& p) { return p.speed; } },
                                                  { "label", [](const SpeedPreset& p) { return p.label; } } },
          this))
{
    for (const double speed : { 0.8, 1.0, 1.2, 1.5, 2.0 })
        m_presets->appendRows({ SpeedPreset { speed, speedText(speed) + u'x' } });
}

NowPlaying* PlaybackSpeedModel::service() const
{
    return qobject_cast<NowPlaying*>(m_service.data());
}

void PlaybackSpeedModel::setService(NowPlaying* service)
{
    if (m_service.data() == service)
        return;
    m_service = service;
    if (service)
        bind(service->playbackPanelSources());
    Q_EMIT serviceChanged();
}

void PlaybackSpeedModel::bind(PlaybackPanelSources sources)
{
    // The sources hold references and so cannot be assigned; emplace builds the new set in place
    // of the old one.
    m_sources.emplace(std::move(sources));
    m_speed = m_sources->rate.currentRate();
    Q_EMIT speedChanged();
}

const PlaybackPanelSources& PlaybackSpeedModel::sources() const
{
    return m_sources ? *m_sources : unbound();
}

void PlaybackSpeedModel::drag(double speed)
{
    // The slider moves in steps of 0.1; the sum of steps is not exact.
    const double stepped = std::round(std::clamp(speed, 0.0, 2.0) * 10) / 10;
    // Dividing a whole number by 10 gives the same double as the literal: 1.23 becomes 12, then
    // 1.2. That is why this test and isCurrentPreset can compare exactly, and why moves within one
    // step send no signal.
    if (stepped == m_speed)
        return;
    m_speed = stepped;
    Q_EMIT speedChanged();
}

void PlaybackSpeedModel::dragEnded()
{
    // The slider reaches 0, but the rate sent is at least 0.1: a drag that ends at 0 shows 0.1 and
    // then applies it.
    if (m_speed < minimumSpeed) {
        m_speed = minimumSpeed;
        Q_EMIT speedChanged();
    }
    apply();
}

void PlaybackSpeedModel::choosePreset(double speed)
{
    // Taken as given, without the rounding and limits of drag, so a preset's own value compares
    // equal in isCurrentPreset.
    m_speed = speed;
    Q_EMIT speedChanged();
    apply();
}

void PlaybackSpeedModel::apply()
{
    sources().rate.applyRate(m_speed);
}

SleepTimerPanelModel::SleepTimerPanelModel(QObject* parent)
    : QObject(parent)
    , m_durations(new RowListModel<SleepDuration>({ { "minutes", [](const SleepDuration& d) { return d.minutes; } },
                                                      { "label", [](const SleepDuration& d) { return d.label; } } },
          this))
{
    // The sheet is made anew for each opening, in the language of that moment.
    for (const int minutes : durationMinutes())
        m_durations->appendRows({ SleepDuration { minutes, label(minutes) } });
}

NowPlaying* SleepTimerPanelModel::service() const
{
    return qobject_cast<NowPlaying*>(m_service.data());
}

void SleepTimerPanelModel::setService(NowPlaying* service)
{
    if (m_service.data() == service)
        return;
    m_service = service;
    if (service)
        bind(service->playbackPanelSources());
    Q_EMIT serviceChanged();
}

void SleepTimerPanelModel::bind(PlaybackPanelSources sources)
{
    m_sources.emplace(std::move(sources));
    // tvMode comes from the sources and has serviceChanged as its notifier, so a direct bind must
    // send the signal too.
    Q_EMIT serviceChanged();
    Q_EMIT stopWhenSongFinishedChanged();
}

const PlaybackPanelSources& SleepTimerPanelModel::sources() const
{
    return m_sources ? *m_sources : unbound();
}

void SleepTimerPanelModel::setAnnounce(bool announce)
{
    if (m_announce == announce)
        return;
    m_announce = announce;
    Q_EMIT announceChanged();
}

QList<int> SleepTimerPanelModel::durationMinutes()
{
    return { 15, 30, 60, 120, 180, 240, 300, 360, 480 };
}

bool SleepTimerPanelModel::stopWhenSongFinished() const
{
    const AppSettings* settings = sources().settings;
    return settings && settings->playerSettings.stopWhenSongFinished;
}

bool SleepTimerPanelModel::tvMode() const
{
    return sources().window.tvMode();
}

QString SleepTimerPanelModel::label(int minutes) const
{
    return sleepDurationLabel(minutes, currentLanguage() == AppLanguage::chinese);
}

int SleepTimerPanelModel::columnsFor(double width)
{
    // A width of 400 holds 3.07 cells and gives 3 columns; 100 gives 0, which is raised to 1.
    return std::max(1, static_cast<int>(std::floor(width / cellWidth)));
}

void SleepTimerPanelModel::start(int minutes)
{
    if (SleepTimer* timer = sources().sleepTimer)
        timer->startSleepTimer(std::chrono::minutes(minutes));
    if (m_announce) {
        const QString text = label(minutes);
        sources().prompts.showSuccessToast(
            QCoreApplication::translate("PlaybackPanels", "Will stop playing after %1").arg(text));
    }
    close();
}

void SleepTimerPanelModel::toggleStopWhenSongFinished()
{
    if (AppSettings* settings = sources().settings) {
        // stopWhenSongFinished reads this same field, so the signal below is enough to make the
        // switch show the new value.
        settings->playerSettings.stopWhenSongFinished = !settings->playerSettings.stopWhenSongFinished;
        settings->savePlayerSettings();
    }
    Q_EMIT stopWhenSongFinishedChanged();
}

void SleepTimerPanelModel::close()
{
    sources().window.closeOverlay();
}
