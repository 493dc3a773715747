/*
 * Builds the application-wide view models on demand, and restores, tracks and saves the main
 * window's size. Each getter goes through one helper that creates the object on the first call and
 * returns the same pointer afterwards, which is what allows the properties to be CONSTANT. The
 * size travels from the settings through restoredWindowSize() into m_windowSize, then from
 * windowResized() through a delayed timer back into the settings. restoredWindowSize() has to run
 * before the first windowResized(), which compares the reported size with the remembered one.
 */
#include "shell/AppFrame.h"

#include "shell/ViewTexts.h"

#include "core/Log.h"
#include "playback/PlaybackState.h"
#include "preferences/AppSettings.h"
#include "preferences/ServerList.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

AppFrame::AppFrame(EventBus& bus, Scheduler& scheduler, const ShellServices& services, const ServerList& servers,
    Sources sources, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_scheduler(scheduler)
    , m_services(services)
    , m_servers(servers)
    , m_sources(std::move(sources))
{
}

AppFrame::~AppFrame()
{
    // The scheduled callback captures this, so it must not be left to run after the frame is gone.
    if (m_saveTimer)
        m_scheduler.cancel(*m_saveTimer);
}

// The slot is taken by reference, so the new pointer lands in the member and make runs once per
// slot. The makers pass this as the parent, so Qt deletes the view models with the frame.
template<typename T, typename Make> T* AppFrame::lazy(T*& slot, Make make)
{
    if (!slot)
        slot = make();
    return slot;
}

ThemeViewModel* AppFrame::themeViewModel()
{
    return lazy(m_themeViewModel, [this] { return new ThemeViewModel(this); });
}

OverlayPanelViewModel* AppFrame::overlayPanel()
{
    return lazy(m_overlayPanel, [this] { return new OverlayPanelViewModel(this); });
}

NowPlayingViewModel* AppFrame::nowPlaying()
{
    return lazy(m_nowPlaying, [this] { return new NowPlayingViewModel(m_bus, this); });
}

DownloadBadgeViewModel* AppFrame::downloadBadge()
{
    return lazy(m_downloadBadge, [this] { return new DownloadBadgeViewModel(m_bus, this); });
}

ServerPresenceViewModel* AppFrame::serverPresence()
{
    // The server count is read at the first lookup only; later changes have to be told to the view
    // model.
    return lazy(m_serverPresence, [this] { return new ServerPresenceViewModel(m_servers.count() == 0, this); });
}

ScreenLayoutViewModel* AppFrame::screenLayout()
{
    return lazy(m_screenLayout, [this] { return new ScreenLayoutViewModel(this); });
}

QuoteViewModel* AppFrame::quote()
{
    return lazy(m_quote, [this] {
        AppSettings* settings = m_services.settings;
        // Reads the settings anew at each call, so a reload sees the categories as they are then;
        // without settings there are none and no quote is fetched.
        auto categories = [settings]() -> std::optional<QStringList> {
            return settings ? settings->customContentSettings.hitokotoForList : std::nullopt;
        };
        return new QuoteViewModel(m_bus, std::move(categories), m_sources.fetchQuote, this);
    });
}

QString AppFrame::listEndText()
{
    AppSettings* settings = m_services.settings;
    // The leading :: picks the free function, as the plain name would find this method. Calling
    // quote() here may create that view model and so start its first fetch.
    return ::listEndText(quote()->quote(), settings ? settings->customContentSettings.listEndingTips : std::nullopt);
}

UpdateViewModel* AppFrame::update()
{
    return lazy(m_update, [this] {
        auto* model = new UpdateViewModel(m_sources.update, this);
        model->setRunningBuild(m_sources.runningBuild);
        return model;
    });
}

SimilarSongsViewModel* AppFrame::similarSongs()
{
    return lazy(m_similarSongs, [this] {
        return new SimilarSongsViewModel(
            m_bus, m_services.server, m_services.library, m_services.connectivity, m_services.playback, this);
    });
}

PlaylistsViewModel* AppFrame::playlists()
{
    return lazy(m_playlists, [this] { return new PlaylistsViewModel(m_bus, m_sources.loadPlaylists, this); });
}

PlayingStateViewModel* AppFrame::playingState()
{
    // Only the starting value comes from the playback state; later changes arrive through
    // setPlaying().
    return lazy(
        m_playingState, [this] { return new PlayingStateViewModel(m_services.playback.state().playing(), this); });
}

QSize AppFrame::restoredWindowSize()
{
    double width = 1000;
    double height = 600;
    if (m_services.settings) {
        // Each dimension falls back on its own: a saved width of 1280 without a height gives 1280
        // x 600.
        width = m_services.settings->windowFrameSettings.width.value_or(width);
        height = m_services.settings->windowFrameSettings.height.value_or(height);
    }
    auto number = [](double value) { return QString::number(value, 'f', value == std::floor(value) ? 1 : -1); };
    logInfo(u"恢复窗口信息：width:"_s + number(width) + u",height:"_s + number(height));
    // A size below the minimum (saved where the window manager ignored it, or
    // edited by hand) or no number at all opens at the minimum.
    width = width >= minimumWindowWidth ? width : minimumWindowWidth;
    // NaN fails every comparison and so takes the minimum; std::max with the height as first
    // argument would pass it on to qRound().
    height = height >= minimumWindowHeight ? height : minimumWindowHeight;
    m_windowSize = QSize(qRound(width), qRound(height));
    return m_windowSize;
}

QPoint centredWindowPosition(const QRect& available, const QSize& size)
{
    // A window larger than the screen keeps its title bar on it.
    const int x = available.x() + std::max(0, (available.width() - size.width()) / 2);
    // Half of the free space goes above the window: 1080 available and 600 needed give 240. A
    // negative half becomes 0.
    const int y = available.y() + std::max(0, (available.height() - size.height()) / 2);
    return { x, y };
}

QPoint AppFrame::centredWindowPosition(QSize size) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return ::centredWindowPosition(screen->availableGeometry(), size);
}

void AppFrame::windowResized(int width, int height)
{
    // Showing the window at its restored size is no resize of the user's.
    if (!m_saveTimer && QSize(width, height) == m_windowSize)
        return;
    // The comparison above counts only while no save is pending; during a drag even a repeated
    // size restarts the delay.
    m_windowSize = QSize(width, height);
    if (m_saveTimer)
        m_scheduler.cancel(*m_saveTimer);
    m_saveTimer = m_scheduler.schedule(windowSaveDelay, [this] {
        // Cleared first because the timer is spent: a later resize must not cancel it, and
        // windowResized() takes an empty m_saveTimer to mean that no save is pending.
        m_saveTimer.reset();
        saveWindowSize();
    });
}

void AppFrame::saveWindowSize()
{
    if (!m_services.settings)
        return;
    m_services.settings->windowFrameSettings.width = m_windowSize.width();
    m_services.settings->windowFrameSettings.height = m_windowSize.height();
    m_services.settings->saveWindowFrameSettings();
    logInfo(u"保存窗口大小："_s + u"Size(%1, %2)"_s.arg(m_windowSize.width()).arg(m_windowSize.height()));
}
