#pragma once

#include "nowplaying/BlurredCoverModel.h"
#include "nowplaying/NowPlaying.h"
#include "nowplaying/NowPlayingRules.h"
#include "shell/RowListModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The state behind a now-playing page: its two tab sets, the cover rotation,
// its own blurred cover, and its share of the keep-screen-on lock, which it
// holds while the view is open on the last tab and gives back when it goes.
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
    Q_PROPERTY(BlurredCoverModel* blurredCover READ blurredCover NOTIFY servicesChanged)
public:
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

Q_SIGNALS:
    void servicesChanged();
    void tabsChanged();
    void tabSwipeEnabledChanged();
    void rotationChanged();

private:
    void updateKeepScreenOn();
    void readTabTitles();
    void updateRotation();
    void songChanged();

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
};
