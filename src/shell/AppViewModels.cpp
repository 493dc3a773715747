/*
 * Turns bus events and direct calls into state that QML reads through properties, announced by one
 * changed signal per class. State is stored before the signal goes out, because receivers read it
 * back in their handlers. Quotes and playlists arrive asynchronously: a load starts a task from an
 * injected function, and its result handler stores the value and emits. Some setters stay silent
 * for an unchanged value while others emit at each call, so the signal does not prove that
 * something differs.
 */
#include "shell/AppViewModels.h"

#include "core/ViewModelTask.h"

using namespace Qt::StringLiterals;

// The row model is declared before the subscriptions and so exists before them, which matters
// because the device list handler writes to it.
NowPlayingViewModel::NowPlayingViewModel(EventBus& bus, QObject* parent)
    : QObject(parent)
    , m_outputDeviceRows(new RowListModel<QString>({ { "name", [](const QString& name) { return name; } } }, this))
    , m_device(bus.on<AudioOutputDevice>([this](const AudioOutputDevice& device) {
        m_currentOutputDevice = device;
        Q_EMIT changed();
    }))
    , m_devices(bus.on<QList<AudioOutputDevice>>([this](const QList<AudioOutputDevice>& devices) {
        m_outputDevices = devices;
        // The rows are built from m_outputDevices, so the new list has to be stored first.
        m_outputDeviceRows->assign(outputDeviceNames(), [](const QString& name) { return name; });
        Q_EMIT changed();
    }))
{
}

QStringList NowPlayingViewModel::outputDeviceNames() const
{
    QStringList names;
    // No list received yet and an empty list both give no names; outputDevices() tells them apart.
    if (m_outputDevices) {
        for (const AudioOutputDevice& device : *m_outputDevices)
            names.append(device.name);
    }
    return names;
}

void NowPlayingViewModel::setCurrentSong(std::shared_ptr<LibrarySong> song)
{
    // There is no comparison with the old song, so the same song set again still notifies; null
    // makes hasSong() false.
    m_currentSong = std::move(song);
    Q_EMIT changed();
}

DownloadBadgeViewModel::DownloadBadgeViewModel(EventBus& bus, QObject* parent)
    : QObject(parent)
    , m_tasks(bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) { apply(event); }))
{
}

void DownloadBadgeViewModel::apply(const BackgroundTaskEvent& event)
{
    // Other kinds of task carry counts of their own, which would overwrite the number of
    // downloads.
    if (event.kind != BackgroundTaskType::downloadAudio)
        return;
    // Once the downloads stop the count in the event is ignored: not running with a count of 3
    // still gives 0.
    m_runningDownloads = event.running ? event.count : 0;
    Q_EMIT changed();
}

ServerPresenceViewModel::ServerPresenceViewModel(bool noServers, QObject* parent)
    : QObject(parent)
    , m_showConnectPage(noServers)
{
}

void ServerPresenceViewModel::setShowConnectPage(bool show)
{
    m_showConnectPage = show;
    // Passing true keeps the id, so a relogin in progress stays tied to its server.
    if (!show)
        m_reloginServerId.clear();
    Q_EMIT changed();
}

void ServerPresenceViewModel::setCanCancel(bool can)
{
    m_canCancel = can;
    Q_EMIT changed();
}

void ServerPresenceViewModel::openConnectPage()
{
    m_showConnectPage = true;
    m_canCancel = true;
    // Drops the server of an earlier relogin, so the page opens for a new one. All three fields
    // are set before the single signal, and no view sees a mixture.
    m_reloginServerId.clear();
    Q_EMIT changed();
}

void ServerPresenceViewModel::setServerProblem(const QString& text)
{
    if (m_serverProblem == text)
        return;
    m_serverProblem = text;
    Q_EMIT changed();
}

void ServerPresenceViewModel::openRelogin(const QString& serverId)
{
    // A page already open (the user adding a server) is left as it is.
    if (m_showConnectPage)
        return;
    m_reloginServerId = serverId;
    m_showConnectPage = true;
    m_canCancel = true;
    Q_EMIT changed();
}

void ScreenLayoutViewModel::reportSize(double width, double height)
{
    const bool landscape = height < width;
    // In both orientations the shorter side decides, with a strict limit: 1000 x 600 is wide
    // because 600 > 540, while 960 x 540 and 600 x 900 are not. A square counts as portrait.
    const bool wide = landscape ? height > 540 : width > 600;
    if (landscape == m_landscape && wide == m_wide)
        return;
    m_landscape = landscape;
    m_wide = wide;
    Q_EMIT changed();
}

QuoteViewModel::QuoteViewModel(
    EventBus& bus, std::function<std::optional<QStringList>()> categories, Fetcher fetcher, QObject* parent)
    : QObject(parent)
    , m_categories(std::move(categories))
    , m_fetcher(std::move(fetcher))
    , m_settings(bus.on<SettingsChangedEvent>([this](const SettingsChangedEvent& event) {
        if (event.group == u"custom_content_settings"_s)
            reload();
    }))
{
    // Fetches the first quote without waiting for a settings change; the categories and the
    // fetcher are already in place here.
    reload();
}

void QuoteViewModel::reload()
{
    // No categories, unlike an empty list of them, means no fetch at all and removes the quote
    // shown so far.
    const std::optional<QStringList> categories = m_categories ? m_categories() : std::nullopt;
    if (!categories || !m_fetcher) {
        setQuote(std::nullopt);
        return;
    }
    // The old quote stays until the task ends; a failure then clears it just as an empty result
    // does.
    startTask<QuoteViewModel*, std::optional<QString>>(
        this, m_fetcher(*categories), [this](std::optional<QString> quote) { setQuote(std::move(quote)); },
        [this](const TaskFailure&) { setQuote(std::nullopt); });
}

void QuoteViewModel::setQuote(std::optional<QString> quote)
{
    m_quote = std::move(quote);
    Q_EMIT changed();
}

PlaylistsViewModel::PlaylistsViewModel(EventBus& bus, Loader loader, QObject* parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_tasks(bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) {
        // Reloads when the song list task reports its end; events sent while it runs are ignored.
        if (event.kind == BackgroundTaskType::loadingSongList && !event.running)
            loadPlaylists();
    }))
    , m_changes(bus.on<PlaylistChangedEvent>([this](const PlaylistChangedEvent& event) { apply(event); }))
{
}

void PlaylistsViewModel::loadPlaylists()
{
    if (!m_loader)
        return;
    // Only the result handler touches the list, so the old playlists stay visible while the load
    // runs.
    startTask<PlaylistsViewModel*, QList<std::shared_ptr<LibraryPlaylist>>>(
        this, m_loader(), [this](QList<std::shared_ptr<LibraryPlaylist>> playlists) {
            m_playlists = std::move(playlists);
            Q_EMIT changed();
        });
}

void PlaylistsViewModel::replacePlaylists(QList<std::shared_ptr<LibraryPlaylist>> playlists)
{
    m_playlists = std::move(playlists);
    Q_EMIT changed();
}

void PlaylistsViewModel::reset()
{
    m_playlists.clear();
    Q_EMIT changed();
}

void PlaylistsViewModel::apply(const PlaylistChangedEvent& event)
{
    if (!event.playlist)
        return;
    for (auto& entry : m_playlists) {
        // The entry is swapped in place, so a changed playlist keeps its position and is not
        // listed twice. Null entries are skipped.
        if (entry && entry->id == event.playlist->id) {
            entry = event.playlist;
            Q_EMIT changed();
            return;
        }
    }
    // A new playlist goes to the front; the views are told at once so the
    // sidebar shows it without waiting for the next reload.
    m_playlists.prepend(event.playlist);
    Q_EMIT changed();
}

PlayingStateViewModel::PlayingStateViewModel(bool playingNow, QObject* parent)
    : QObject(parent)
    , m_isPlaying(playingNow)
{
}

void PlayingStateViewModel::setPlaying(bool playing)
{
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    Q_EMIT changed();
}
