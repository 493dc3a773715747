#include "nowplaying/PlaybackPanels.h"

#include <QCoreApplication>

#include "core/Texts.h"
#include "nowplaying/NowPlaying.h"

#include <cmath>

using namespace Qt::StringLiterals;

QString sleepDurationLabel(int minutes, bool chinese)
{
    const AppLanguage language = chinese ? AppLanguage::chinese : AppLanguage::english;
    if (minutes > 59)
        return translatedText(
            language, "PlaybackPanels", QT_TRANSLATE_N_NOOP("PlaybackPanels", "%n hr"), nullptr, minutes / 60);
    return translatedText(
        language, "PlaybackPanels", QT_TRANSLATE_N_NOOP("PlaybackPanels", "%n min"), nullptr, minutes);
}

QString speedText(double speed)
{
    QString text = QString::number(speed, 'g', QLocale::FloatingPointShortest);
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
    m_sources = std::move(sources);
    m_speed = m_sources.currentRate ? m_sources.currentRate() : 1.0;
    Q_EMIT speedChanged();
}

void PlaybackSpeedModel::drag(double speed)
{
    // The slider moves in steps of 0.1; the sum of steps is not exact.
    const double stepped = std::round(std::clamp(speed, 0.0, 2.0) * 10) / 10;
    if (stepped == m_speed)
        return;
    m_speed = stepped;
    Q_EMIT speedChanged();
}

void PlaybackSpeedModel::dragEnded()
{
    if (m_speed < minimumSpeed) {
        m_speed = minimumSpeed;
        Q_EMIT speedChanged();
    }
    apply();
}

void PlaybackSpeedModel::choosePreset(double speed)
{
    m_speed = speed;
    Q_EMIT speedChanged();
    apply();
}

void PlaybackSpeedModel::apply()
{
    if (m_sources.applyRate)
        m_sources.applyRate(m_speed);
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
    m_sources = std::move(sources);
    Q_EMIT serviceChanged();
    Q_EMIT stopWhenSongFinishedChanged();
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
    return m_sources.stopWhenSongFinished && m_sources.stopWhenSongFinished();
}

bool SleepTimerPanelModel::tvMode() const
{
    return m_sources.tvMode && m_sources.tvMode();
}

QString SleepTimerPanelModel::label(int minutes) const
{
    return sleepDurationLabel(minutes, currentLanguage() == AppLanguage::chinese);
}

int SleepTimerPanelModel::columnsFor(double width)
{
    return std::max(1, static_cast<int>(std::floor(width / cellWidth)));
}

void SleepTimerPanelModel::start(int minutes)
{
    if (m_sources.startSleepTimer)
        m_sources.startSleepTimer(minutes);
    if (m_announce && m_sources.successToast) {
        const QString text = label(minutes);
        m_sources.successToast(QCoreApplication::translate("PlaybackPanels", "Will stop playing after %1").arg(text));
    }
    close();
}

void SleepTimerPanelModel::toggleStopWhenSongFinished()
{
    if (m_sources.setStopWhenSongFinished)
        m_sources.setStopWhenSongFinished(!stopWhenSongFinished());
    Q_EMIT stopWhenSongFinishedChanged();
}

void SleepTimerPanelModel::close()
{
    if (m_sources.hidePanel)
        m_sources.hidePanel();
}
