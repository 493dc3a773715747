#include "shell/AppFrame.h"

#include "core/Log.h"
#include "core/ViewModelTask.h"
#include "core/settings/AppSettings.h"

using namespace Qt::StringLiterals;

AppFrame::AppFrame(EventBus& bus, Scheduler& scheduler, Sources sources, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_scheduler(scheduler)
    , m_sources(std::move(sources))
    , m_themeApplied(bus.on<ThemeAppliedEvent>([this](const ThemeAppliedEvent&) { bumpRevision(); }))
    , m_settingsChanged(bus.on<SettingsChangedEvent>([this](const SettingsChangedEvent&) { bumpRevision(); }))
{
}

AppFrame::~AppFrame()
{
    if (m_saveTimer)
        m_scheduler.cancel(*m_saveTimer);
}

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
    return lazy(m_serverPresence, [this] {
        const int servers = m_sources.serverCount ? m_sources.serverCount() : 0;
        return new ServerPresenceViewModel(servers == 0, this);
    });
}

ScreenLayoutViewModel* AppFrame::screenLayout()
{
    return lazy(m_screenLayout, [this] { return new ScreenLayoutViewModel(this); });
}

QuoteViewModel* AppFrame::quote()
{
    return lazy(m_quote, [this] {
        auto* model = new QuoteViewModel(this);
        startTask(model, model->loadHitokoto());
        return model;
    });
}

UpdateViewModel* AppFrame::update()
{
    return lazy(m_update, [this] {
        auto* model = new UpdateViewModel(this);
        model->setRunningBuild(m_sources.runningBuild);
        return model;
    });
}

HomeViewModel* AppFrame::home()
{
    return lazy(m_home, [this] { return new HomeViewModel(m_bus, this); });
}

SimilarSongsViewModel* AppFrame::similarSongs()
{
    return lazy(m_similarSongs, [this] { return new SimilarSongsViewModel(m_bus, this); });
}

PlaylistsViewModel* AppFrame::playlists()
{
    return lazy(m_playlists, [this] { return new PlaylistsViewModel(m_bus, m_sources.loadPlaylists, this); });
}

PlayingStateViewModel* AppFrame::playingState()
{
    return lazy(m_playingState,
        [this] { return new PlayingStateViewModel(m_sources.playingNow && m_sources.playingNow(), this); });
}

void AppFrame::windowResized(int width, int height)
{
    m_windowSize = QSize(width, height);
    if (m_saveTimer)
        m_scheduler.cancel(*m_saveTimer);
    m_saveTimer = m_scheduler.schedule(windowSaveDelay, [this] {
        m_saveTimer.reset();
        saveWindowSize();
    });
}

void AppFrame::saveWindowSize()
{
    if (!m_sources.settings)
        return;
    m_sources.settings->windowFrameSettings.width = m_windowSize.width();
    m_sources.settings->windowFrameSettings.height = m_windowSize.height();
    m_sources.settings->saveWindowFrameSettings();
    logInfo(u"保存窗口大小："_s + u"Size(%1, %2)"_s.arg(m_windowSize.width()).arg(m_windowSize.height()));
}

void AppFrame::bumpRevision()
{
    ++m_revision;
    emit rebuild();
}
