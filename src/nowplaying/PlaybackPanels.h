#pragma once

#include "nowplaying/PlaybackPanelSources.h"
#include "shell/RowListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class NowPlaying;

// One preset button of the speed sheet.
struct SpeedPreset
{
    double speed = 1.0;
    QString label; // "1.0x"
};

// One cell of the sleep-timer grid.
struct SleepDuration
{
    int minutes = 0;
    QString label; // "1 hr"
};

// The label of a sleep duration: whole hours from 60 minutes on, else minutes.
QString sleepDurationLabel(int minutes, bool chinese);
// The shortest decimal that reads back as the same number, with at least one
// digit after the point: 1.0, 0.8, 1.5.
QString speedText(double speed);

// The playback speed sheet: the current speed, a slider from 0 to 2 in steps
// of 0.1 that sets the rate when the drag ends, and five presets. It reads the
// player's rate once, when it is bound.
class PlaybackSpeedModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NowPlaying* service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedLabel NOTIFY speedChanged)
    // Roles speed and label.
    Q_PROPERTY(ListModelBase* presets READ presets CONSTANT)
public:
    static constexpr double minimumSpeed = 0.1;

    explicit PlaybackSpeedModel(QObject* parent = nullptr);

    NowPlaying* service() const;
    void setService(NowPlaying* service);
    void bind(PlaybackPanelSources sources);

    double speed() const { return m_speed; }
    QString speedLabel() const { return speedText(m_speed); }
    ListModelBase* presets() const { return m_presets; }

    // The handle moves: the text follows, the rate does not change.
    Q_INVOKABLE void drag(double speed);
    // The drag ended: below 0.1 becomes 0.1, then the rate is set.
    Q_INVOKABLE void dragEnded();
    Q_INVOKABLE void choosePreset(double speed);
    // The preset shown filled: the one equal to the speed.
    Q_INVOKABLE bool isCurrentPreset(double speed) const { return speed == m_speed; }

Q_SIGNALS:
    void serviceChanged();
    void speedChanged();

private:
    void apply();

    // The singleton that gave the sources; a QObject here, as NowPlaying holds these sources.
    QPointer<QObject> m_service;
    // Unbound: no player, no timer, no settings.
    std::optional<PlaybackPanelSources> m_sources;
    const PlaybackPanelSources& sources() const;
    double m_speed = 1.0;
    RowListModel<SpeedPreset>* m_presets;
};

// The sleep-timer sheet: nine durations in a grid, and outside TV mode the
// "stop when the current song ends" switch. Choosing a duration starts a new
// timer, says so when asked to, and closes the sheet.
class SleepTimerPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NowPlaying* service READ service WRITE setService NOTIFY serviceChanged)
    // Show a success toast when a timer starts.
    Q_PROPERTY(bool announce READ announce WRITE setAnnounce NOTIFY announceChanged)
    // Roles minutes and label, in the grid's order.
    Q_PROPERTY(ListModelBase* durations READ durations CONSTANT)
    Q_PROPERTY(bool stopWhenSongFinished READ stopWhenSongFinished NOTIFY stopWhenSongFinishedChanged)
    Q_PROPERTY(bool tvMode READ tvMode NOTIFY serviceChanged)
public:
    static constexpr int cellWidth = 130;

    explicit SleepTimerPanelModel(QObject* parent = nullptr);

    NowPlaying* service() const;
    void setService(NowPlaying* service);
    void bind(PlaybackPanelSources sources);
    bool announce() const { return m_announce; }
    void setAnnounce(bool announce);

    // The minutes, in the grid's order.
    static QList<int> durationMinutes();
    ListModelBase* durations() const { return m_durations; }
    bool stopWhenSongFinished() const;
    bool tvMode() const;

    Q_INVOKABLE QString label(int minutes) const;
    // As many columns as whole cells fit in the width, at least one.
    Q_INVOKABLE static int columnsFor(double width);
    Q_INVOKABLE void start(int minutes);
    Q_INVOKABLE void toggleStopWhenSongFinished();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void serviceChanged();
    void announceChanged();
    void stopWhenSongFinishedChanged();

private:
    // The singleton that gave the sources; a QObject here, as NowPlaying holds these sources.
    QPointer<QObject> m_service;
    // Unbound: no player, no timer, no settings.
    std::optional<PlaybackPanelSources> m_sources;
    const PlaybackPanelSources& sources() const;
    bool m_announce = false;
    RowListModel<SleepDuration>* m_durations;
};
