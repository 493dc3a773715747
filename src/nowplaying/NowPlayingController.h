#pragma once

#include "nowplaying/BlurredCoverModel.h"
#include "nowplaying/NowPlaying.h"
#include "nowplaying/NowPlayingRules.h"
#include "shell/RowListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The state behind a now-playing page: its two tab sets, the cover rotation,
// its own blurred cover, and its share of the keep-screen-on lock, which it
// holds while the view is open on the last tab and gives back when it goes.
//
// The remote's page asks for `tvForm`. It shows one section at a time in
// place of the tabs (the song and its lyrics, the similar songs or the
// queue), its control panel hides after 15 s without a key while the song is
// shown, and its seek bar keeps a pending offset, moved in 2 s steps and
// performed by Select. It holds its share of the lock while the page is on
// screen, and draws the panel's blurred cover, so it makes none of its own.
class NowPlayingController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NowPlaying* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(int threeTabsIndex READ threeTabsIndex WRITE setThreeTabsIndex NOTIFY tabsChanged)
    Q_PROPERTY(int twoTabsIndex READ twoTabsIndex WRITE setTwoTabsIndex NOTIFY tabsChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY tabsChanged)
    Q_PROPERTY(bool landscape READ landscape WRITE setLandscape NOTIFY tabsChanged)
    // The titles of the tab set in use (role title): suggestions, song and
    // lyrics; wide: suggestions and the lyrics (landscape) or the song.
    Q_PROPERTY(ListModelBase* tabTitles READ tabTitles CONSTANT)
    // The index of the tab set in use: two tabs when wide, else three.
    Q_PROPERTY(int activeTabIndex READ activeTabIndex NOTIFY tabsChanged)
    Q_PROPERTY(bool lyricsTabShown READ lyricsTabShown NOTIFY tabsChanged)
    Q_PROPERTY(bool tabSwipeEnabled READ tabSwipeEnabled NOTIFY tabSwipeEnabledChanged)
    // 0 turns, 1 holds its angle, 2 goes back to 0 and holds.
    Q_PROPERTY(int rotation READ rotation NOTIFY rotationChanged)
    Q_PROPERTY(BlurredCoverModel* blurredCover READ blurredCover NOTIFY blurredCoverChanged)
    // The remote's form; set before the services.
    Q_PROPERTY(bool tvForm READ tvForm WRITE setTvForm NOTIFY inputsChanged)
    // The remote's form only hides the controls of an active page.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)
    // Some part of the remote's page is on screen.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY inputsChanged)
    // The remote's section: 0 the song and its lyrics, 1 the similar songs, 2 the play queue.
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

    explicit NowPlayingController(QObject* parent = nullptr);
    ~NowPlayingController() override;

    NowPlaying* services() const { return m_services; }
    void setServices(NowPlaying* services);
    int threeTabsIndex() const { return m_threeTabs; }
    void setThreeTabsIndex(int index);
    int twoTabsIndex() const { return m_twoTabs; }
    void setTwoTabsIndex(int index);
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    bool landscape() const { return m_landscape; }
    void setLandscape(bool landscape);
    ListModelBase* tabTitles() const { return m_tabTitles; }
    int activeTabIndex() const { return m_wide ? m_twoTabs : m_threeTabs; }
    bool lyricsTabShown() const { return m_wide ? m_twoTabs == 1 : m_threeTabs == 2; }
    bool tabSwipeEnabled() const { return m_tabSwipeEnabled; }
    // The lyric view works (true) or lets go (false): swiping the tabs is
    // off while it works.
    Q_INVOKABLE void setTabSwipe(bool busy);
    int rotation() const { return int(m_rotation); }
    BlurredCoverModel* blurredCover() const { return m_blurredCover.get(); }
    bool holdsScreenOn() const { return m_holdsScreen; }

    bool tvForm() const { return m_tvForm; }
    void setTvForm(bool tvForm);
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

    // The layout's sizes: which parts of the controls column show under a
    // height limit (below 0: none), the wide side's cover and column, and
    // whether a control row of that width is compact.
    Q_INVOKABLE QVariantMap columnParts(double heightLimit) const;
    Q_INVOKABLE QVariantMap wideSplit(double availableHeight) const;
    Q_INVOKABLE static bool compactRow(double width) { return controlRowIsCompact(width); }
    Q_INVOKABLE static int swipedTab(int current, int count, double dragX, double viewWidth, double velocityX)
    {
        return ::swipedTab(current, count, dragX, viewWidth, velocityX);
    }

    // Minutes of at least two digits and two-digit seconds; "00:00" for none.
    Q_INVOKABLE static QString clockText(qint64 ms);
    // Every key released on the remote's page: the controls come back and the 15 s start again.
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
    void tabsChanged();
    void tabSwipeEnabledChanged();
    void rotationChanged();
    void blurredCoverChanged();
    void inputsChanged();
    void sectionChanged();
    void controlsHiddenChanged(bool hidden);
    void seekChanged();
    void sleepTextChanged();
    // The remote's page moves focus to the play/pause button.
    void focusPlayPause();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateKeepScreenOn();
    void updateBlurredCover();
    void readTabTitles();
    void updateRotation();
    void songChanged();
    void resetIdleTimer();
    void cancelIdleTimer();
    void idleTimeout();
    void setControlsHidden(bool hidden);
    bool overlayShowing() const;
    qint64 positionMs() const;
    qint64 durationMs() const;

    QPointer<NowPlaying> m_services;
    std::unique_ptr<BlurredCoverModel> m_blurredCover;
    QList<QMetaObject::Connection> m_connections;
    int m_threeTabs = 1;
    int m_twoTabs = 1;
    bool m_wide = true;
    bool m_landscape = true;
    RowListModel<QString>* m_tabTitles;
    bool m_tabSwipeEnabled = true;
    bool m_holdsScreen = false;
    RotationStep m_rotation = RotationStep::hold;
    bool m_tvForm = false;
    QPointer<QObject> m_window;
    bool m_active = true;
    bool m_onScreen = false;
    int m_section = 0;
    bool m_controlsHidden = false;
    int m_offsetSeconds = 0;
    std::optional<quint64> m_idleTimer;
};
