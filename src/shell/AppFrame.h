#pragma once

#include "core/EventBus.h"
#include "shell/AppViewModels.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppSettings;
class ServerList;

// The frame around every page of the main window: it owns the eleven
// application-wide view models, created on first lookup in their fixed order
// of declaration, and keeps the window size saved.
// The top left corner of a window of that size centred on the available area.
QPoint centredWindowPosition(const QRect& available, const QSize& size);

class AppFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application shell")
    Q_PROPERTY(ThemeViewModel* themeViewModel READ themeViewModel CONSTANT)
    Q_PROPERTY(OverlayPanelViewModel* overlayPanel READ overlayPanel CONSTANT)
    Q_PROPERTY(NowPlayingViewModel* nowPlaying READ nowPlaying CONSTANT)
    Q_PROPERTY(DownloadBadgeViewModel* downloadBadge READ downloadBadge CONSTANT)
    Q_PROPERTY(ServerPresenceViewModel* serverPresence READ serverPresence CONSTANT)
    Q_PROPERTY(ScreenLayoutViewModel* screenLayout READ screenLayout CONSTANT)
    Q_PROPERTY(QuoteViewModel* quote READ quote CONSTANT)
    Q_PROPERTY(UpdateViewModel* update READ update CONSTANT)
    Q_PROPERTY(SimilarSongsViewModel* similarSongs READ similarSongs CONSTANT)
    Q_PROPERTY(PlaylistsViewModel* playlists READ playlists CONSTANT)
    Q_PROPERTY(PlayingStateViewModel* playingState READ playingState CONSTANT)
public:
    static constexpr int windowSaveDelay = 500;
    static constexpr int minimumWindowWidth = 1000;
    static constexpr int minimumWindowHeight = 600;

    // What the frame needs besides the services; every member may be empty.
    struct Sources
    {
        QString runningBuild;
        UpdateViewModel::Sources update;
        QuoteViewModel::Fetcher fetchQuote;
        PlaylistsViewModel::Loader loadPlaylists;
    };

    // The window size is kept in the services' settings (nothing is kept
    // without them); the suggestions reach the server, library and queue
    // through them. Without configured servers the connect page shows at
    // start; the servers must stay until the frame goes.
    AppFrame(EventBus& bus, Scheduler& scheduler, const ShellServices& services, const ServerList& servers,
        Sources sources, QObject* parent = nullptr);
    ~AppFrame() override;

    ThemeViewModel* themeViewModel();
    OverlayPanelViewModel* overlayPanel();
    NowPlayingViewModel* nowPlaying();
    DownloadBadgeViewModel* downloadBadge();
    ServerPresenceViewModel* serverPresence();
    ScreenLayoutViewModel* screenLayout();
    QuoteViewModel* quote();
    UpdateViewModel* update();
    SimilarSongsViewModel* similarSongs();
    PlaylistsViewModel* playlists();
    PlayingStateViewModel* playingState();

    // The size saved last time, 1000 x 600 when none was, never below the
    // minimum; logged once at start.
    Q_INVOKABLE QSize restoredWindowSize();
    // Where a window of that size sits centred on the primary screen.
    Q_INVOKABLE QPoint centredWindowPosition(QSize size) const;
    // Each resize of the window; the size is saved 500 ms after the last one.
    Q_INVOKABLE void windowResized(int width, int height);
    // The end line of paged lists: the quote, the user's ending text, or "No more data".
    Q_INVOKABLE QString listEndText();

private:
    template<typename T, typename Make> T* lazy(T*& slot, Make make);
    void saveWindowSize();

    EventBus& m_bus;
    Scheduler& m_scheduler;
    ShellServices m_services;
    const ServerList& m_servers;
    Sources m_sources;
    std::optional<quint64> m_saveTimer;
    QSize m_windowSize;

    ThemeViewModel* m_themeViewModel = nullptr;
    OverlayPanelViewModel* m_overlayPanel = nullptr;
    NowPlayingViewModel* m_nowPlaying = nullptr;
    DownloadBadgeViewModel* m_downloadBadge = nullptr;
    ServerPresenceViewModel* m_serverPresence = nullptr;
    ScreenLayoutViewModel* m_screenLayout = nullptr;
    QuoteViewModel* m_quote = nullptr;
    UpdateViewModel* m_update = nullptr;
    SimilarSongsViewModel* m_similarSongs = nullptr;
    PlaylistsViewModel* m_playlists = nullptr;
    PlayingStateViewModel* m_playingState = nullptr;
};
