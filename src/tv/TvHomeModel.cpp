/*
 * Holds the selected tab and whether the tab bar is hidden, and turns remote keys into index
 * changes and focus requests. Keys pressed on the bar come in through tabBarKey, keys a tab left
 * over through keyTarget, and both move between tabs with setCurrentIndex. Back on the bar ends in
 * back(), which closes a showing panel or starts a coroutine that waits for the exit dialog and
 * passes the choice to the services.
 */
#include "tv/TvHomeModel.h"

#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "shell/OverlayPanelViewModel.h"
#include "tv/Tv.h"
#include "tv/TvKeys.h"

#include <QCoreApplication>
#include <QUrl>

#include <functional>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The parameters are taken by value because a coroutine keeps its own copies across co_await,
// where references could dangle. The services may be destroyed while the dialog is open, so their
// QPointer is tested again after the wait.
QCoro::Task<void> askToExit(
    QPointer<OverlayPanelViewModel> overlay, QPointer<Tv> services, std::function<void()> focusTabBar)
{
    OverlayPanelViewModel::Content content;
    content.url = QUrl(u"qrc:/Tolvane/TvExitDialog.qml"_s);
    const std::optional<QVariant> answer = co_await overlay->showPanel(std::move(content), true);
    // The dialog took the focus with it.
    focusTabBar();
    // No answer leaves the application running, and so does an answer that matches neither word
    // below.
    if (!answer || !services)
        co_return;
    const QString choice = answer->toString();
    if (choice == u"exit"_s)
        services->exitApplication();
    else if (choice == u"background"_s)
        services->moveToBackground();
}

} // namespace

namespace {

// Indexed by the Tab enum, so the order here must follow it. The macro only marks the strings for
// translation; the model's title role looks them up when it is read.
const char* const tabTitles[TvHomeModel::tabCount] {
    QT_TRANSLATE_NOOP("TvHomeModel", "Playing"),
    QT_TRANSLATE_NOOP("TvHomeModel", "Discover"),
    QT_TRANSLATE_NOOP("TvHomeModel", "Libraries"),
    QT_TRANSLATE_NOOP("TvHomeModel", "Search"),
    QT_TRANSLATE_NOOP("TvHomeModel", "Settings"),
};

} // namespace

TvHomeModel::TvHomeModel(QObject* parent)
    : QObject(parent)
    , m_titles(new RowListModel<int>(
          { { "title", [](int tab) { return QCoreApplication::translate("TvHomeModel", tabTitles[tab]); } } }, this))
{
    for (int tab = 0; tab < tabCount; ++tab)
        m_titles->appendRows({ tab });
}

void TvHomeModel::setServices(Tv* services)
{
    if (services == m_services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
}

OverlayPanelViewModel* TvHomeModel::overlay() const
{
    // An overlay set by setOverlay wins over the one from the services.
    if (m_overlay)
        return m_overlay;
    return m_services ? m_services->sources().overlay : nullptr;
}

void TvHomeModel::setCurrentIndex(int index)
{
    // Clamping comes before the comparison, so index 9 while Settings (4) is selected becomes 4
    // and signals nothing.
    index = std::clamp(index, 0, tabCount - 1);
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
    // The bar hides only with the Playing tab's controls, never over another tab.
    if (m_currentIndex != PlayingTab && m_hideTabBar) {
        m_hideTabBar = false;
        Q_EMIT hideTabBarChanged();
    }
}

void TvHomeModel::setTabBarFocused(bool focused)
{
    if (focused == m_tabBarFocused)
        return;
    m_tabBarFocused = focused;
    Q_EMIT tabBarFocusedChanged();
}

void TvHomeModel::focusTabBar()
{
    Q_EMIT focusTabBarRequested();
}

bool TvHomeModel::tabBarKey(int qtKey, bool autoRepeat)
{
    // Repeats are refused, so a held arrow moves by one tab instead of running along the bar.
    if (autoRepeat)
        return false;
    switch (tvKeyOf(qtKey)) {
    case TvKey::left:
        // At the first tab the key is consumed and changes nothing.
        if (m_currentIndex > 0)
            setCurrentIndex(m_currentIndex - 1);
        return true;
    case TvKey::right:
        if (m_currentIndex < tabCount - 1)
            setCurrentIndex(m_currentIndex + 1);
        return true;
    case TvKey::down:
        Q_EMIT focusTabRequested(m_currentIndex);
        return true;
    case TvKey::back:
        back();
        return true;
    default:
        return false;
    }
}

void TvHomeModel::keyTarget(int qtKey)
{
    switch (tvKeyOf(qtKey)) {
    case TvKey::up:
        focusTabBar();
        break;
    case TvKey::left:
        // At either end the key does nothing, not even move the focus to the bar. From Discover
        // (1), left selects Playing (0) and then focuses the bar.
        if (m_currentIndex == 0)
            return;
        setCurrentIndex(m_currentIndex - 1);
        focusTabBar();
        break;
    case TvKey::right:
        if (m_currentIndex == tabCount - 1)
            return;
        setCurrentIndex(m_currentIndex + 1);
        focusTabBar();
        break;
    case TvKey::back:
        // Back inside a tab first returns to the bar; the exit dialog takes a further Back, which
        // tabBarKey handles.
        if (!m_tabBarFocused)
            focusTabBar();
        break;
    default:
        break;
    }
}

void TvHomeModel::back()
{
    OverlayPanelViewModel* panel = overlay();
    if (!panel)
        return;
    // A panel on screen (the exit dialog itself too) closes instead of a second one opening.
    if (panel->isShowing()) {
        panel->close();
        return;
    }
    Q_EMIT exitDialogRequested();
    // The callback runs after the dialog has ended, when this model may already be gone, so it
    // holds a guarded pointer instead of this.
    QPointer<TvHomeModel> self(this);
    auto focusBar = [self] {
        if (self)
            self->focusTabBar();
    };
    startTask(this, askToExit(panel, m_services, std::move(focusBar)), u"退出对话框失败: "_s);
}

void TvHomeModel::playingControlsHidden(bool hidden)
{
    // A report that arrives after the user left the Playing tab is dropped, otherwise it would
    // hide the bar over another tab.
    if (m_currentIndex != PlayingTab || hidden == m_hideTabBar)
        return;
    m_hideTabBar = hidden;
    Q_EMIT hideTabBarChanged();
}
