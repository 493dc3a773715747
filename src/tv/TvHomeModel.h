#pragma once

#include "shell/OverlayPanelViewModel.h"
#include "shell/RowListModel.h"
#include "tv/Tv.h"
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The decisions of the TV home: which tab is selected, what the tab bar does
// with a key, what the home does with a key a tab leaves to it, and Back at
// the tab bar (the panel shown closes, else the exit dialog opens). The page
// moves the focus when asked.
class TvHomeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tv* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    // The page tells whether the tab bar holds the focus.
    Q_PROPERTY(bool tabBarFocused READ tabBarFocused WRITE setTabBarFocused NOTIFY tabBarFocusedChanged)
    Q_PROPERTY(bool hideTabBar READ hideTabBar NOTIFY hideTabBarChanged)
    // The tabs' titles in order, one row with the role `title` each.
    Q_PROPERTY(ListModelBase* titles READ titles CONSTANT)
public:
    enum Tab { PlayingTab, DiscoverTab, LibrariesTab, SearchTab, SettingsTab };
    Q_ENUM(Tab)
    static constexpr int tabCount = 5;

    explicit TvHomeModel(QObject* parent = nullptr);

    Tv* services() const { return m_services; }
    void setServices(Tv* services);
    // An overlay of its own, for a model without services (tests).
    void setOverlay(OverlayPanelViewModel* overlay) { m_overlay = overlay; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    bool tabBarFocused() const { return m_tabBarFocused; }
    void setTabBarFocused(bool focused);
    bool hideTabBar() const { return m_hideTabBar; }
    ListModelBase* titles() const { return m_titles; }

    // A key-down on the tab bar; answers whether the bar used it.
    Q_INVOKABLE bool tabBarKey(int qtKey, bool autoRepeat = false);
    // `focusTvKeyTarget`: a key a tab did not use.
    Q_INVOKABLE void keyTarget(int qtKey);
    // Back at the tab bar.
    Q_INVOKABLE void back();
    // The Playing tab hid or showed its controls; the tab bar follows only
    // while that tab is selected.
    Q_INVOKABLE void playingControlsHidden(bool hidden);

Q_SIGNALS:
    void servicesChanged();
    void currentIndexChanged();
    void tabBarFocusedChanged();
    void hideTabBarChanged();
    void focusTabBarRequested();
    void focusTabRequested(int index);
    // Back found no panel: the page shows the exit dialog.
    void exitDialogRequested();

private:
    OverlayPanelViewModel* overlay() const;
    void focusTabBar();

    QPointer<Tv> m_services;
    QPointer<OverlayPanelViewModel> m_overlay;
    int m_currentIndex = DiscoverTab;
    bool m_tabBarFocused = false;
    bool m_hideTabBar = false;
    // A tab's index; its title is read in the language of the moment.
    RowListModel<int>* m_titles;
};
