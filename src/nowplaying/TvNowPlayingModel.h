#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class NowPlaying;

// The state of the TV now-playing page: which content it shows (the song and
// its lyrics, the similar songs or the queue), the control panel that hides
// after 15 s without a key while the song is shown, and the seek bar's
// pending offset, moved in 2 s steps and performed by Select. While the page
// is on screen it holds a share of the keep-screen-on lock.
class TvNowPlayingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NowPlaying* services READ services WRITE setServices NOTIFY servicesChanged)
    // A tab of the TV home (kept alive while other tabs show), or the route's page.
    Q_PROPERTY(bool isTab READ isTab WRITE setIsTab NOTIFY inputsChanged)
    // Only an active page hides its controls.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)
    // Some part of the page is on screen.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY inputsChanged)
    // 0 the song and its lyrics, 1 the similar songs, 2 the play queue.
    Q_PROPERTY(int section READ section NOTIFY sectionChanged)
    Q_PROPERTY(bool similarSelected READ similarSelected NOTIFY sectionChanged)
    Q_PROPERTY(bool queueSelected READ queueSelected NOTIFY sectionChanged)
    Q_PROPERTY(bool controlsHidden READ controlsHidden NOTIFY controlsHiddenChanged)
    Q_PROPERTY(int offsetSeconds READ offsetSeconds NOTIFY seekChanged)
    // The position the seek bar shows: the position plus the offset, within the song.
    Q_PROPERTY(qint64 pendingPositionMs READ pendingPositionMs NOTIFY seekChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY seekChanged)
    // The time strip shown while the controls are hidden.
    Q_PROPERTY(QString positionText READ positionText NOTIFY seekChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY seekChanged)
    Q_PROPERTY(double playedFraction READ playedFraction NOTIFY seekChanged)
    // The sleep timer's remaining time; empty while none runs.
    Q_PROPERTY(QString sleepText READ sleepText NOTIFY sleepTextChanged)
public:
    static constexpr int idleMs = 15000;
    static constexpr int seekStepSeconds = 2;

    explicit TvNowPlayingModel(QObject* parent = nullptr);
    ~TvNowPlayingModel() override;

    NowPlaying* services() const { return m_services; }
    void setServices(NowPlaying* services);
    bool isTab() const { return m_isTab; }
    void setIsTab(bool isTab);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);
    int section() const { return m_section; }
    bool similarSelected() const { return m_section == 1; }
    bool queueSelected() const { return m_section == 2; }
    bool controlsHidden() const { return m_controlsHidden; }
    int offsetSeconds() const { return m_offsetSeconds; }
    qint64 pendingPositionMs() const;
    QString pendingText() const { return clockText(pendingPositionMs()); }
    QString positionText() const;
    QString durationText() const;
    double playedFraction() const;
    QString sleepText() const;

    // Minutes of at least two digits and two-digit seconds; "00:00" for none.
    Q_INVOKABLE static QString clockText(qint64 ms);

    // Every key released on the page: the controls come back and the 15 s start again.
    Q_INVOKABLE void keyActivity();
    // Counts every key released in that window while the page is on screen.
    Q_INVOKABLE void watchKeysOf(QObject* window);
    // The "Similar Songs" (1) and "Play Queue" (2) buttons: show it, or the song again.
    Q_INVOKABLE void toggleSection(int section);
    // The seek bar's Left (-1) and Right (1), and Select.
    Q_INVOKABLE void seekStep(int direction);
    Q_INVOKABLE void commitSeek();
    // Leaving the seek bar drops the pending offset.
    Q_INVOKABLE void seekFocusChanged(bool focused);

Q_SIGNALS:
    void servicesChanged();
    void inputsChanged();
    void sectionChanged();
    void controlsHiddenChanged(bool hidden);
    void seekChanged();
    void sleepTextChanged();
    // The page moves focus to the play/pause button.
    void focusPlayPause();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetIdleTimer();
    void cancelIdleTimer();
    void idleTimeout();
    void setControlsHidden(bool hidden);
    bool overlayShowing() const;
    qint64 positionMs() const;
    qint64 durationMs() const;

    QPointer<NowPlaying> m_services;
    QPointer<QObject> m_window;
    bool m_isTab = false;
    bool m_active = true;
    bool m_onScreen = false;
    int m_section = 0;
    bool m_controlsHidden = false;
    int m_offsetSeconds = 0;
    std::optional<quint64> m_idleTimer;
    QMetaObject::Connection m_trackCompleted;
};
