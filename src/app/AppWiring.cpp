/*
 * Joins the program's services to the screens that use them: for a part of the user interface or
 * of playback, a function here fills a struct of callbacks and pointers and hands it on. Most
 * callbacks look a service up in AppServices when they are called, so a part may be built before
 * that service exists and gets a neutral answer until then. The shell is built first; the screens
 * after it take its toasts, router and scheduler by pointer, and the song lists find the playlist
 * actions among its children. Longer work runs in coroutines that take their arguments by value.
 */
#include "app/AppWiring.h"

#include "accounts/Accounts.h"
#include "app/AppServices.h"
#include "app/Startup.h"
#include "browse/Browse.h"
#include "browse/PlaySongNow.h"
#include "browse/PlaylistActions.h"
#include "browse/SongListController.h"
#include "browse/SongLists.h"
#include "browse/SongSource.h"
#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "covers/CoverLookup.h"
#include "home/Home.h"
#include "home/HomeViewModel.h"
#include "library/LibraryDeletions.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "lyrics/LyricSources.h"
#include "lyrics/Quotes.h"
#include "lyrics/UpdateCheck.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "nowplaying/LyricsViews.h"
#include "nowplaying/NowPlaying.h"
#include "platform/DesktopAppearance.h"
#include "platform/MethodChannel.h"
#include "playback/AudioCacheStore.h"
#include "playback/AudioInfo.h"
#include "playback/CacheFiles.h"
#include "playback/DownloadQueue.h"
#include "playback/LocalPlayer.h"
#include "playback/Playback.h"
#include "playback/PlaybackMedia.h"
#include "playback/PlaybackReporter.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueuePersistence.h"
#include "playback/SleepTimer.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/NetworkWatcher.h"
#include "servers/RequestInspector.h"
#include "servers/ServerKinds.h"
#include "servers/http/HttpClient.h"
#include "servers/http/MSError.h"
#include "settings/SettingsScreens.h"
#include "shell/AppViewModels.h"
#include "shell/CoverColorScheme.h"
#include "shell/DialogRoutes.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/PlayerMenus.h"
#include "shell/PlaylistTargetsModel.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "shell/SongActions.h"
#include "shell/Toasts.h"
#include "shell/ViewTexts.h"
#include "shell/ViewerLayout.h"
#include "tags/AudioTags.h"
#include "tv/Tv.h"

#include <QColor>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The settings group as it is now; its defaults while no preferences are open.
template<typename Group> std::function<Group()> settingsGroup(AppServices& services, Group AppSettings::*member)
{
    // The returned function keeps a reference to the services and a pointer to the member, not a
    // copy of the group. A setting changed after this call is therefore seen at the next call, and
    // the services must outlive the function.
    return [&services, member] {
        const AppSettings* settings = services.settings();
        return settings ? settings->*member : Group::groupAbsent();
    };
}

// Both arguments are taken by value, so the coroutine owns them for as long as the search is
// suspended, whatever the caller does with its own copies.
QCoro::Task<std::optional<QString>> firstLyricOf(LyricServices lyrics, LibrarySong song)
{
    const FoundLyrics found = co_await findLyrics(std::move(lyrics), std::move(song));
    // Only the first result counts. If it has an empty lyric, the answer is none even when a later
    // result has text, so the order in which findLyrics returns its results decides what the
    // caller gets.
    if (found.lyrics.isEmpty() || found.lyrics.first().lyric.isEmpty())
        co_return std::nullopt;
    co_return found.lyrics.first().lyric;
}

// Reports failure by throwing, since it has no result of its own: a normal return means a cover
// file was obtained. The client is taken by reference, so the caller must keep it alive until the
// task has finished; the song and the headers are the coroutine's own copies.
QCoro::Task<void> songCoverOf(CoverServices covers, MusicServerClient& client, LibrarySong song, HttpHeaders headers)
{
    // Several artists become one string with slashes, so "A" and "B" are asked for as "A/B". A
    // song without a cover id passes an empty string in its place.
    const QStringList candidates = client.coverUrls(
        song.id, song.album, song.artists.join(u'/'), song.coverArtId.value_or(QString()), CoverType::song);
    // The cover services are copied into this call because the download below still needs them;
    // only that last use moves them away. Swapping the two steps would leave this one with an
    // emptied object.
    const QString url = co_await firstReachableUrl(covers, client, candidates);
    if (url.isEmpty())
        throw std::runtime_error("the server offers no cover");
    const QStringList rejected { u".txt"_s };
    // The file's path is used only to learn whether the download succeeded. It is not handed back
    // to the caller.
    const std::optional<QString> file = co_await downloadCoverFile(std::move(covers), url, rejected, headers);
    if (!file)
        throw std::runtime_error("the cover could not be fetched");
}

// Fills the parts of the frame and of the startup that depend on playback and downloads. The shell
// is built from them while playback may still be absent, so each callback asks for it again and
// does nothing, or answers false, as long as there is none.
void addPlaybackParts(Shell::Parts& parts, AppServices& services)
{
    AppServices* holder = &services;
    // Playback can exist without a current player, so both are tested before the player is asked.
    // Either one missing counts as not playing.
    parts.frame.playingNow = [holder] {
        Playback* playback = holder->playback();
        Player* player = playback ? playback->currentPlayer() : nullptr;
        return player && player->isPlaying();
    };
    // The captured pointer is read before the first suspension; afterwards the coroutine works
    // with the local pointer in its own frame. Keep it that way when adding steps, because a
    // lambda's captures live in the lambda and not in the coroutine.
    parts.startup.autoDownloadSongs = [holder]() -> QCoro::Task<void> {
        DownloadQueue* downloads = holder->downloadQueue();
        if (!downloads)
            co_return;
        co_await downloads->autoDownloadSongs();
    };
    parts.startup.refreshDownloadQueue = [holder]() -> QCoro::Task<void> {
        DownloadQueue* downloads = holder->downloadQueue();
        if (!downloads)
            co_return;
        co_await downloads->refreshDownloadQueue();
    };
    parts.startup.restoreQueueAndPlayers = [holder]() -> QCoro::Task<void> {
        Playback* playback = holder->playback();
        if (!playback)
            co_return;
        co_await playback->restoreQueueAndPlayers();
    };
    // Answers from the playback globals, not from the player, so a song can be current here before
    // a player has been made for it.
    parts.startup.hasCurrentSong = [holder] {
        Playback* playback = holder->playback();
        return playback && playback->globals().currentSong().has_value();
    };
    parts.startup.play = [holder] {
        if (Playback* playback = holder->playback())
            playback->play();
    };
}

// The two steps are awaited one after the other, so the status is refreshed with the outcome of
// the connection check already in place. The watcher is a plain pointer and must live until both
// are done.
QCoro::Task<void> reconnectServer(NetworkWatcher* watcher)
{
    co_await watcher->checkServerConnection(true);
    co_await watcher->refreshServerStatus();
}

// Makes a short id for one playlist sync run. With 62 letters and digits and six places there are
// 62^6, about 57 billion, possible ids, so a repeat is unlikely but not ruled out.
QString randomSyncId()
{
    static const QString letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;
    QString id;
    // The upper bound of bounded() is exclusive: with 62 characters the index runs from 0 to 61,
    // which keeps at() within the string.
    for (int i = 0; i < 6; ++i)
        id.append(letters.at(QRandomGenerator::global()->bounded(letters.size())));
    return id;
}

// Lets a caller wait for the stored secrets without testing for settings first. With none open the
// task is finished at once.
QCoro::Task<void> secretsReadOf(AppSettings* settings)
{
    if (settings)
        co_await settings->secretsRead();
}

// The library's favourite change; false while no library is open.
std::function<QCoro::Task<bool>(bool, QStringList)> favouriteToggleFor(AppServices& services)
{
    // The caller gets back whether the library accepted the change, so a button can keep its old
    // state on false. The library is fetched at the press, which lets one such function serve the
    // media controls, the status bar and the player menus from before a library is open.
    return [&services](bool favourite, QStringList itemIds) -> QCoro::Task<bool> {
        LibraryRepository* library = services.libraryRepository();
        if (!library)
            co_return false;
        QCoro::Task<bool> change = library->toggleFavourite(favourite, itemIds);
        const bool accepted = co_await std::move(change);
        co_return accepted;
    };
}

// The confirm dialog of a removal or deletion: Confirm in red with white text.
QCoro::Task<bool> confirmWith(OverlayPanelViewModel* panel, QString text)
{
    OverlayPanelViewModel::Content content;
    content.url = QUrl(u"qrc:/Tolvane/ConfirmQuestion.qml"_s);
    content.properties = {
        { u"text"_s, text },
        { u"confirmText"_s, pickText(u"Confirm"_s, u"确定"_s) },
        { u"confirmColor"_s, QColor(0xFFF44336) },
        { u"confirmTextColor"_s, QColor(Qt::white) },
    };
    // The panel gives no value when it is closed without an answer. That counts as a refusal, so a
    // removal goes ahead only after a value that reads as true.
    const std::optional<QVariant> answer = co_await panel->showPanel(std::move(content), true);
    co_return answer && answer->toBool();
}

// The playlist file dialog as a dialog route: the chosen file's path, or none.
QCoro::Task<std::optional<QString>> chooseFileWith(DialogRoutes* dialogs, QString title, bool save, QString name)
{
    const QVariantMap properties {
        { u"title"_s, title },
        { u"saving"_s, save },
        { u"suggestedName"_s, name },
    };
    // The dialog's answer arrives when its route is closed, and the coroutine is suspended until
    // then. The same dialog serves opening and saving; the "saving" property tells it which.
    QCoro::Task<std::optional<QVariant>> route
        = dialogs->pushDialogRoute(QUrl(u"qrc:/Tolvane/PlaylistFileDialog.qml"_s), properties);
    const std::optional<QVariant> value = co_await std::move(route);
    if (!value)
        co_return std::nullopt;
    // The dialog answers with a URL in text form. Only a file URL is turned into a path: a file
    // URL for /music/a.m3u gives /music/a.m3u, while a URL of another scheme gives an empty path
    // and ends as no choice, the same as closing the dialog.
    const QUrl url(value->toString());
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// The shared pointer is a slot that exists before the shell does: it holds null until
// shellForServices has built the shell and stores its address. Taking it by value keeps the slot
// alive while the panel is closing.
QCoro::Task<void> hidePanelOf(std::shared_ptr<Shell*> shell)
{
    if (*shell)
        co_await (*shell)->frame()->overlayPanel()->hidePanel();
}

// Before the shell exists nobody can be asked, and the answer is then false, so nothing that needs
// consent happens.
QCoro::Task<bool> confirmOf(std::shared_ptr<Shell*> shell, QString text)
{
    if (!*shell)
        co_return false;
    co_return co_await confirmWith((*shell)->frame()->overlayPanel(), std::move(text));
}

// No answer at all is kept apart from an empty text: the first is an empty optional, the second an
// optional that holds an empty string.
QCoro::Task<std::optional<QString>> askTextOf(std::shared_ptr<Shell*> shell, QString title, QString text, QString hint)
{
    if (!*shell)
        co_return std::nullopt;
    co_return co_await (*shell)->dialogs()->askText(std::move(title), std::move(text), std::move(hint));
}

// Opening and saving share this path; the flag is passed on to the dialog. Before the shell exists
// the result equals that of a closed dialog.
QCoro::Task<std::optional<QString>> chooseFileOf(std::shared_ptr<Shell*> shell, QString title, bool save, QString name)
{
    if (!*shell)
        co_return std::nullopt;
    co_return co_await chooseFileWith((*shell)->dialogs(), std::move(title), save, std::move(name));
}

// The playlist operations of the program; the shell they show their toasts and
// dialogs in is made after them.
PlaylistActionsContext playlistContextFor(AppServices& services, std::shared_ptr<Shell*> shell)
{
    // Two kinds of late lookup meet here. Services are asked for at each call, and the shell is
    // reached through the slot. The settings pointer and the bus are taken now, so the settings
    // must be open before this runs if the sort order is to follow them.
    PlaylistActionsContext context;
    context.networkUsable = [&services] { return services.isNetworkUsable(); };
    // Shared ownership is handed out on purpose: an operation that keeps the result holds its
    // client alive through its requests, even if the user changes the server meanwhile.
    context.currentClient = [&services]() -> std::shared_ptr<MusicServerClient> {
        return services.musicService() ? services.musicService()->sharedCurrentClient() : nullptr;
    };
    context.repository = [&services] { return services.libraryRepository(); };
    context.sync = [&services] { return services.librarySync(); };
    context.bus = &services.eventBus();
    AppSettings* settings = services.settings();
    // Without settings the playlist songs come in ascending id order.
    context.playlistSongSort
        = [settings] { return settings ? settings->sortTypeSettings.songListSongSortType : SortType::idAsc; };
    // Read anew at each toast. Until the slot is filled this gives null and the toast callbacks
    // below drop their message, so the playlist actions can be used before there is anything to
    // show a toast in.
    auto toasts = [shell]() -> Toasts* { return *shell ? (*shell)->toasts() : nullptr; };
    context.showTextToast = [toasts](const QString& text) {
        if (Toasts* t = toasts())
            t->showTextToast(text);
    };
    context.showSuccessToast = [toasts](const QString& text) {
        if (Toasts* t = toasts())
            t->showSuccessToast(text);
    };
    context.showFailureToast = [toasts](const QString& text) {
        if (Toasts* t = toasts())
            t->showFailureToast(text);
    };
    context.showLoading = [toasts] {
        if (Toasts* t = toasts())
            t->showLoading();
    };
    context.dismissLoading = [toasts] {
        if (Toasts* t = toasts())
            t->dismissLoading();
    };
    // These lambdas are not coroutines themselves. They pass their captures as arguments to a
    // coroutine function, which copies them into its frame, so the task stays valid even if the
    // lambda is destroyed while a dialog is open.
    context.hidePanel = [shell] { return hidePanelOf(shell); };
    context.confirm = [shell](QString text) { return confirmOf(shell, std::move(text)); };
    context.askText = [shell](QString title, QString text, QString hint) {
        return askTextOf(shell, std::move(title), std::move(text), std::move(hint));
    };
    // Opening has no suggested file name, so an empty one is passed, and false selects the open
    // form of the dialog.
    context.chooseOpenFile = [shell](QString title) { return chooseFileOf(shell, std::move(title), false, QString()); };
    context.chooseSaveFile
        = [shell](QString title, QString name) { return chooseFileOf(shell, std::move(title), true, std::move(name)); };
    // Hands the finished list to the model behind the sidebar. Before the shell exists the list is
    // dropped.
    context.replacePlaylists = [shell](QList<std::shared_ptr<LibraryPlaylist>> playlists) {
        if (*shell)
            (*shell)->frame()->playlists()->replacePlaylists(std::move(playlists));
    };
    return context;
}

// Before a list streams: on a mobile network that the settings keep songs off,
// the user lifts the restriction for good, for this play, or not at all.
QCoro::Task<bool> mayStreamOn(AppServices* services, SongActions* actions)
{
    AppSettings* settings = services->settings();
    // Three cases need no question: no settings are open, the user allows mobile streaming, or the
    // device is on another kind of network. The settings are tested first because the second test
    // reads through the pointer.
    if (!settings || settings->transformSettings.allowMobileStream
        || services->connectivityKind() != ConnectivityKind::mobile)
        co_return true;
    const QVariantMap none;
    // The coroutine waits here until the dialog is closed, and the caller's playback waits with
    // it.
    const std::optional<QVariant> answer = co_await actions->showPanel(u"MobileStreamDialog"_s, none, true);
    // A dialog closed without a choice becomes an empty string, which matches neither answer below
    // and so refuses this play.
    const QString choice = answer ? answer->toString() : QString();
    // "lift" changes the setting and saves it, so the next play passes the first test above
    // without a question. "once" changes nothing, so the same question comes back at the next play
    // on a mobile network.
    if (choice == u"lift"_s) {
        settings->transformSettings.allowMobileStream = true;
        settings->saveTransformSettings();
    }
    co_return choice == u"lift"_s || choice == u"once"_s;
}

} // namespace

// Adds the two actions of the media controls that need more than playback itself. The callbacks
// hold a reference to the services, which must outlive the playback they are given to.
void addMediaControlActions(PlaybackParts& parts, AppServices& services)
{
    parts.toggleFavourite = favouriteToggleFor(services);
    parts.toggleDesktopLyrics = [&services] {
        AppSettings* settings = services.settings();
        if (!settings)
            return;
        // The overlay window reads the switch from the player settings.
        const bool on = !settings->playerSettings.enableDesktopLyric;
        // The value is changed in memory before it is saved, so the save and the log line below
        // carry the same new state.
        settings->playerSettings.enableDesktopLyric = on;
        settings->savePlayerSettings();
        logInfo(u"桌面歌词开关："_s + (on ? u"true"_s : u"false"_s));
    };
}

// Gives the status bar lyric what it needs to draw itself and to control playback. It holds a
// pointer to the services and no pointer to the playback, so it can be set up before playback
// starts and goes quiet without it.
StatusBarContext statusBarContextFor(AppServices& services)
{
    StatusBarContext context;
    AppServices* owner = &services;
    context.enabled = [owner] { return owner->settings() && owner->settings()->playerSettings.enableStatusBarLyric; };
    // Without settings the width is 300.
    context.width = [owner] { return owner->settings() ? owner->settings()->playerSettings.macStatusBarWidth : 300; };
    context.hasPlayer = [owner] { return owner->playback() && owner->playback()->currentPlayer(); };
    // The state alone is not enough: a current player must exist as well, so a state left at
    // playing without a player does not show as playing.
    context.playing = [owner] {
        Playback* playback = owner->playback();
        return playback && playback->currentPlayer() && playback->globals().state().playing();
    };
    context.togglePlayPause = [owner] {
        if (Playback* playback = owner->playback())
            playback->togglePlayPause();
    };
    context.next = [owner] {
        if (Playback* playback = owner->playback())
            playback->next();
    };
    context.previous = [owner] {
        if (Playback* playback = owner->playback())
            playback->previous();
    };
    context.currentSong = [owner]() -> std::optional<StatusBarSong> {
        Playback* playback = owner->playback();
        // The entry is copied out, so the values below stay consistent even if the song changes
        // while they are read.
        const std::optional<AudioInfo> entry = playback ? playback->globals().currentSong() : std::nullopt;
        if (!entry)
            return std::nullopt;
        // The struct is filled by position: row id, title, artist, server item id, favourite flag,
        // then the joined title. The two ids are both strings, so swapping them would compile and
        // send the wrong one to the favourite change.
        return StatusBarSong { entry->id, entry->title, entry->artist, entry->itemId, entry->starred,
            joinTitleArtist(entry->title, entry->artist) };
    };
    context.setFavourite = favouriteToggleFor(services);
    context.setWindowTitle = [owner](const QString& title) { owner->setWindowTitle(title); };
    return context;
}

// The artist of a song (its first album artist, else its first artist), asked
// of the server, opened with the colours of its picture.
QCoro::Task<void> openArtistOfSongIn(AppServices* services, std::shared_ptr<QPointer<Shell>> shell, QString songId)
{
    // The client is held by a shared pointer in the coroutine's frame, so it survives the waits
    // below even if another server becomes current. The artist then still comes from the server
    // the song was looked up for.
    MusicService* music = services->musicService();
    std::shared_ptr<MusicServerClient> client = music ? music->sharedCurrentClient() : nullptr;
    // An empty id stands for the song at the current place in the queue.
    if (songId.isEmpty() && services->playback()) {
        const QueueController& queue = services->playback()->queueController();
        const QList<AudioInfo> songs = queue.currentQueueSongs();
        const std::optional<int> at = queue.queue() ? queue.queue()->currentIndex : std::nullopt;
        // The index is checked against the list's bounds before use. With 3 songs, 0 to 2 are
        // taken; an absent index, -1 or 3 leaves the id empty, which the next test turns into a
        // logged refusal.
        if (at && *at >= 0 && *at < songs.size())
            songId = songs.at(*at).itemId;
    }
    LibraryRepository* library = services->libraryRepository();
    if (songId.isEmpty() || !client || !library) {
        logWarning(u"当前歌曲不存在，禁止跳转歌手页面"_s);
        co_return;
    }
    // An item id belongs to one server, so the lookup is made with the server's id beside it.
    const std::optional<LibrarySong> song = co_await library->findSongByItemId(client->server().id, songId);
    if (!song) {
        logWarning(u"找不到当前歌曲，禁止跳转歌手页面"_s);
        co_return;
    }
    QString artistId;
    std::optional<QString> artistName;
    if (!song->albumArtists.isEmpty()) {
        // The names are known to be non-empty here, but the list of ids may be shorter. value(0)
        // then gives an empty id where first() would be out of range, and the name is still passed
        // on for the search.
        artistId = song->albumArtistIds.value(0);
        artistName = song->albumArtists.first();
    } else if (!song->artists.isEmpty()) {
        artistId = song->artistIds.value(0);
        artistName = song->artists.first();
    }
    // The shell is optional up to this point, because only its toast is used. From the wait below
    // on it is required, as the page opens in it.
    if (*shell)
        (*shell)->toasts()->showLoading();
    std::optional<LibraryArtist> artist = co_await library->fetchArtistDetail(*client, artistId, artistName);
    // The shell may have been closed during the wait. The QPointer has then turned null, and the
    // task ends without touching it; the same test follows the cover wait below.
    if (!*shell)
        co_return;
    (*shell)->toasts()->dismissLoading();
    if (!artist) {
        (*shell)->toasts()->showFailureToast(pickText(u"Failed to get artist info"_s, u"未查询到歌手信息"_s));
        co_return;
    }
    // The page needs a title. A detail without a name takes the song's own names, with album
    // artists preferred: "A" and "B" show as "A/B".
    if (artist->name.isEmpty())
        artist->name = song->albumArtists.isEmpty() ? song->artists.join(u'/') : song->albumArtists.join(u'/');
    CoverColorScheme scheme;
    // The brightness is read once and used for both the scheme and the colour choice, so a theme
    // change during the waits cannot mix a dark background with light-theme colours.
    scheme.isDark = (*shell)->theme()->isDark();
    CoverRequest request;
    request.type = CoverType::artist;
    request.id = artist->itemId;
    request.coverArtId = artist->artistImageUrl;
    request.artist = artist->name;
    const CoverResult cover = co_await fetchCover(coverServicesFor(*services), request);
    // The picture is decoration here. Without a file, or with one that yields no colours, the
    // scheme keeps its defaults and the page opens all the same.
    if (cover.file) {
        const QImage image(*cover.file);
        const std::optional<CoverColors> colors = co_await coverColorsOfImage(image, scheme.isDark);
        if (colors) {
            scheme.backgroundColor = colors->backgroundColor;
            scheme.titleColor = colors->titleColor;
            scheme.primaryColor = colors->primaryColor;
        }
    }
    if (!*shell)
        co_return;
    (*shell)->router()->push(artistInfoLocation(*artist, scheme));
    // The now playing panel is closed after the push, so the artist page is already in place
    // beneath it.
    if (FlagNotifier* open = services->notifiers().nowPlayingPanelOpen())
        open->setValue(false);
}

// Builds the shell and hands its ownership to the caller. The services and what they own must
// outlive it, because the callbacks keep plain pointers and references to them. Everything goes
// into the parts first; the objects that need the shell itself are linked to it at the end.
std::unique_ptr<Shell> shellForServices(
    AppServices& services, ThemeSelectionHolder* themeState, std::function<QCoro::Task<void>()> finishStart)
{
    Shell::Parts parts;
    parts.startup.finishStart = std::move(finishStart);
    parts.bus = &services.eventBus();
    parts.themeState = themeState;
    // The settings pointer is taken once for the whole shell. Opening the settings after this call
    // would not reach these callbacks, unlike the services that are looked up through AppServices.
    AppSettings* settings = services.settings();
    parts.storedPrimaryColor = [settings]() -> std::optional<quint32> {
        return settings ? settings->themeSettings.primaryColor : std::nullopt;
    };
    parts.tvMode = [&services] { return services.tvModeActive(); };
    parts.nowPlayingOpen = services.notifiers().nowPlayingPanelOpen();
    parts.frame.settings = settings;
    // A missing registry counts as no servers.
    parts.frame.serverCount = [settings] {
        return settings && settings->musicServerSettings
            ? static_cast<int>(settings->musicServerSettings->servers().size())
            : 0;
    };
    parts.frame.runningBuild = services.packageInfo().buildNumber;
    HttpClient* generalHttp = &services.generalHttp().client();
    // Kept as a function, so a changed text service address is used by the next quote or update
    // check without rebuilding the shell.
    const std::function<TextServiceSettings()> textServices
        = settingsGroup(services, &AppSettings::textServiceSettings);
    parts.frame.update = { generalHttp, textServices };
    parts.frame.fetchQuote = [generalHttp, textServices](QStringList categories) {
        return fetchHitokoto(*generalHttp, textServices().hitokotoUrl, std::move(categories));
    };
    // The bundle of cover services is built once and copied into the callback. Its members are
    // themselves lookups, so a server change is still noticed at the next cover.
    parts.coverLookup = [covers = coverServicesFor(services)](
                            CoverRequest request) { return fetchCover(covers, std::move(request)); };
    parts.launchUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Unlike the quote address above, these are worked out once. A later change of the text
    // services does not alter the help entries of this shell.
    const SettingsAddresses addresses = SettingsAddresses::of(textServices());
    parts.helpAddresses = {
        { u"faq"_s, addresses.docsBase + u"docs/problems"_s },
        { u"website"_s, addresses.website },
        { u"feedback"_s, addresses.github + u"/issues"_s },
    };

    // Shared by the callbacks below, each with its own copy. It answers with the server chosen in
    // the registry and holds it by shared pointer, so a caller can go on reading it after the
    // choice has changed.
    auto currentServer = [settings]() -> std::shared_ptr<ServerConfig> {
        return settings && settings->musicServerSettings ? settings->musicServerSettings->currentServer() : nullptr;
    };
    // Answers from the chosen server in the settings. It does not ask whether the music service
    // has a working client for it.
    parts.sidebar.hasClient = [currentServer] { return currentServer() != nullptr; };
    parts.sidebar.currentServerId = [currentServer]() -> std::optional<QString> {
        const auto server = currentServer();
        return server ? std::optional<QString>(server->id) : std::nullopt;
    };
    // The name of the active credential wins over the one stored with the server, which is the
    // fallback when no credential is active.
    parts.sidebar.activeUser = [currentServer]() -> std::optional<QString> {
        const auto server = currentServer();
        if (!server)
            return std::nullopt;
        const auto credential = server->activeCredential();
        return credential ? credential->username : server->username;
    };
    parts.sidebar.showAllSongList = [settings] { return settings && settings->playerSettings.showAllSongList; };
    parts.sidebar.setShowAllSongList = [settings](bool all) {
        if (settings)
            settings->playerSettings.showAllSongList = all;
    };

    parts.sidebar.serverType = [currentServer]() -> std::optional<MusicServerType> {
        const auto server = currentServer();
        return server ? std::optional<MusicServerType>(server->serverType) : std::nullopt;
    };
    parts.sidebar.directMode = [currentServer] {
        const auto server = currentServer();
        return server && server->directMode;
    };
    // Nobody waits for this sync: it is started as a free task under a fresh id, so the sidebar's
    // click returns at once.
    parts.sidebar.syncPlaylists = [&services] {
        if (LibrarySyncService* sync = services.librarySync())
            startTask(nullptr, sync->syncPlaylists(randomSyncId()));
    };

    EventBus* bus = &services.eventBus();
    parts.menus.volume = [settings] { return settings ? settings->playerSettings.volume : 1.0; };
    // The value is stored before the event is fired, because the event carries no volume: a
    // listener has to read the setting and would find the old one in the other order.
    parts.menus.setVolume = [settings, bus](double volume) {
        if (!settings)
            return;
        settings->playerSettings.volume = volume;
        settings->savePlayerSettings();
        bus->fire(VolumeChangedEvent {});
    };
    // Waking the screen counts as switched on when no settings are open.
    parts.menus.autoWakeScreen = [settings] { return !settings || settings->displaySettings.autoWakeScreen; };
    parts.menus.setAutoWakeScreen = [settings](bool automatic) {
        if (!settings)
            return;
        settings->displaySettings.autoWakeScreen = automatic;
        // Only this group is written, under its own key, so the other groups are not saved along
        // with it.
        settings->saveSettingsGroup(DisplaySettings::key, settings->displaySettings.toJson());
    };
    // A second slot of the same kind as the playlist shell's, this time for the player globals.
    // The shell gets it through its parts and the menus read through it at each use, so they see
    // the players as soon as the address is stored and null until then.
    auto players = std::make_shared<PlayerGlobals*>(nullptr);
    parts.players = players;
    PlayerMenuSources playerSources;
    playerSources.players = [players] { return *players; };
    playerSources.toggleFavourite = favouriteToggleFor(services);
    bindPlayerMenus(parts.menus, std::move(playerSources));
    parts.menus.releaseScreenLock = [&services] { services.setKeepScreenOn(false); };
    // exit(), not quit(): quit() first asks the windows to close, and the main
    // window only hides when asked, so quit() would be refused.
    parts.menus.quit = [] {
        logInfo(u"用户选择退出程序"_s);
        QCoreApplication::exit(0);
    };
    // Needs only the parts and the services, so its place among these lines is free as long as it
    // comes before the parts are moved into the shell.
    addPlaybackParts(parts, services);

    parts.startup.syncLibrary = [&services]() -> QCoro::Task<void> {
        LibrarySyncService* sync = services.librarySync();
        if (!sync)
            co_return;
        QCoro::Task<void> task = sync->syncLibrary();
        co_await std::move(task);
    };
    // Ends at once when there is no watcher yet, so the startup does not hang on a missing step.
    parts.startup.checkServerConnection = [&services]() -> QCoro::Task<void> {
        if (NetworkWatcher* watcher = services.networkWatcher())
            co_await watcher->checkServerConnection(true);
    };
    parts.startup.autoPlayOnStart = [settings] { return settings && settings->playerSettings.autoPlayOnStart; };
    // The check and the refresh run in reconnectServer, outside this callback, so the button that
    // calls it does not wait for the network.
    parts.reconnect = [&services] {
        NetworkWatcher* watcher = services.networkWatcher();
        if (!watcher)
            return;
        startTask(nullptr, reconnectServer(watcher));
    };
    parts.customBackground = [settings]() -> std::optional<QString> {
        return settings ? settings->themeSettings.customBackground : std::nullopt;
    };
    parts.customBackgroundBlur = [settings]() -> std::optional<double> {
        return settings ? settings->themeSettings.customBackgroundBlur : std::nullopt;
    };
    // Without settings the default theme is assumed.
    parts.defaultThemeType
        = [settings] { return !settings || settings->themeSettings.themeType == ThemeType::defaultTheme; };
    parts.songActions.repository = [&services] { return services.libraryRepository(); };
    parts.songActions.networkUsable = [&services] { return services.isNetworkUsable(); };
    parts.songActions.currentServer = currentServer;
    parts.configuredServers.servers = [settings]() -> QList<std::shared_ptr<ServerConfig>> {
        return settings && settings->musicServerSettings ? settings->musicServerSettings->servers()
                                                         : QList<std::shared_ptr<ServerConfig>> {};
    };
    parts.configuredServers.currentServerId = [currentServer] {
        const auto server = currentServer();
        return server ? server->id : QString();
    };
    // The playlist actions and the shell need each other: the parts call the actions, and the
    // actions show their dialogs in the shell. The empty slot breaks the circle, so the actions
    // can be made first and learn the shell's address later.
    auto playlistShell = std::make_shared<Shell*>(nullptr);
    auto* playlistActions = new PlaylistActions(playlistContextFor(services, playlistShell));
    parts.frame.loadPlaylists = [playlistActions] { return playlistActions->loadPlaylists(); };
    parts.sidebar.createPlaylist = [playlistActions] { playlistActions->createPlaylist({}); };
    parts.sidebar.importPlaylist = [playlistActions] { playlistActions->importPlaylist(); };
    // The shell is made below; the artist link reaches its toasts, theme and router once it is there.
    auto shellRef = std::make_shared<QPointer<Shell>>();
    // The coroutine receives the shared QPointer, not the shell. Unlike the plain slot, it turns
    // null by itself when the shell is destroyed, which the artist link relies on after its waits.
    // A failure is logged with the given prefix.
    parts.songActions.openArtistOfSong = [holder = &services, shellRef](const QString& songId) {
        startTask(nullptr, openArtistOfSongIn(holder, shellRef, songId), u"打开歌手页面失败："_s);
    };
    // The parts are moved from here on and must not be read again, so whatever the shell needs has
    // to be set above this line.
    auto shell = std::make_unique<Shell>(std::move(parts));
    *playlistShell = shell.get();
    *shellRef = shell.get();
    // From here the shell deletes the playlist actions. Being its direct child is also how
    // songListsForServices finds them, so the parent must stay the shell itself.
    playlistActions->setParent(shell.get());
    return shell;
}

namespace {

// Looks in the local library by the row's own id, so it works without a server and gives none for
// an unknown row as well as for a missing library.
QCoro::Task<std::optional<LibrarySong>> findLibrarySong(AppServices* services, QString rowId)
{
    LibraryRepository* repository = services->libraryRepository();
    if (!repository)
        co_return std::nullopt;
    co_return co_await repository->findSongById(std::move(rowId));
}

// Tells whether a section of a server already has songs in the library. The filters name both the
// server and the section, and one song is enough for a yes, so only a single entry is asked for.
QCoro::Task<bool> libraryHasSongs(AppServices* services, QString serverId, QString sectionId)
{
    LibraryRepository* repository = services->libraryRepository();
    // Held in the frame until the query is through, since the query receives the client by
    // reference.
    const std::shared_ptr<MusicServerClient> client
        = services->musicService() ? services->musicService()->sharedCurrentClient() : nullptr;
    if (!repository || !client)
        co_return false;
    // Every argument given: g++ 12 cannot put a braced default argument into a coroutine frame.
    QList<LibraryFilter> filters;
    filters.append(LibraryFilter::serverId(serverId));
    filters.append(LibraryFilter::sectionId(sectionId));
    QList<SortType> sorts;
    sorts.append(SortType::addTimeDesc);
    const PagedList<LibrarySong> songs = co_await repository->fetchSongs(*client, 1, filters, 1, sorts, false);
    co_return !songs.items.isEmpty();
}

// Passes the given client on, so the status of that one is refreshed, and does nothing before the
// watcher exists.
QCoro::Task<void> refreshStatus(AppServices* services, MusicServerClient* client)
{
    if (NetworkWatcher* watcher = services->networkWatcher())
        co_await watcher->refreshServerStatus(client);
}

} // namespace

// Connects the suggestions to the playing song and to the queue. The link to the queue is in the
// returned subscription, which the caller has to keep for as long as the suggestions are to follow
// it. The player globals are kept by plain pointer and must outlive the shell's model.
Subscription attachSimilarSongs(AppServices& services, Shell& shell, PlayerGlobals& players)
{
    SimilarSongsViewModel* suggestions = shell.frame()->similarSongs();
    SimilarSongsViewModel::Sources sources;
    PlayerGlobals* globals = &players;
    sources.currentSong = [globals]() -> std::optional<AudioInfo> { return globals->state().currentEntry(); };
    sources.networkUsable = [&services] { return services.isNetworkUsable(); };
    sources.currentClient = [&services]() -> std::shared_ptr<MusicServerClient> {
        return services.musicService() ? services.musicService()->sharedCurrentClient() : nullptr;
    };
    sources.repository = [&services] { return services.libraryRepository(); };
    sources.queueSongs = [globals] { return globals->queueController().currentQueueSongs(); };
    sources.queuePosition = [globals]() -> std::optional<int> {
        // Asked through a const reference, since this is a read and must not count as access for a
        // change. An existing queue can still have no position, which gives the same answer as no
        // queue.
        const std::optional<PlayQueue>& queue = std::as_const(globals->queueController()).queue();
        return queue ? queue->currentIndex : std::nullopt;
    };
    sources.insertIntoQueue = [globals](int position, AudioInfo entry) {
        globals->queueController().insertIntoQueue(position, std::move(entry));
    };
    sources.playQueueSong = [globals](QString rowId) { return globals->queueController().playQueueSong(rowId); };
    // Starts whichever player is current at that moment and finishes at once when there is none.
    sources.play = [globals]() -> QCoro::Task<void> {
        if (Player* player = globals->currentPlayer())
            co_await player->play();
    };
    // The suggestions are the receiver, so Qt drops this connection when they are destroyed and
    // the lambda cannot run with a dead pointer.
    QObject::connect(&globals->state(), &PlaybackState::currentEntryChanged, suggestions,
        [suggestions] { suggestions->currentSongChanged(); });
    suggestions->attach(std::move(sources));
    // The queue also sends events of other types. They are left out here, so the suggestions are
    // not told of a change when the queue has not reported one.
    return queueEvents(globals->queueController(), [suggestions](const PlayerEvent& event) {
        if (event.type == PlayerEventType::queue)
            suggestions->queueChanged();
    });
}

// Builds the library browsing pages. Router, toasts and scheduler are taken from the shell by
// pointer, so the shell has to live longer than the result.
std::unique_ptr<Browse> browseForServices(AppServices& services, Shell& shell)
{
    AppServices* holder = &services;
    AppSettings* settings = services.settings();
    BrowseContext context;
    auto currentServer = [settings]() -> std::shared_ptr<ServerConfig> {
        return settings && settings->musicServerSettings ? settings->musicServerSettings->currentServer() : nullptr;
    };
    context.serverType = [currentServer]() -> std::optional<MusicServerType> {
        const auto server = currentServer();
        return server ? std::optional<MusicServerType>(server->serverType) : std::nullopt;
    };
    context.directMode = [currentServer] {
        const auto server = currentServer();
        return server && server->directMode;
    };
    // Hands out a copy of the whole group, so a page can change it freely; nothing is kept until
    // it comes back through saveSorts.
    context.sorts = [settings] { return settings ? settings->sortTypeSettings : SortTypeSettings::groupAbsent(); };
    context.saveSorts = [settings](const SortTypeSettings& sorts) {
        if (!settings)
            return;
        // The group is replaced as a whole. A caller must start from the current sorts and change
        // one, or it would reset the others.
        settings->sortTypeSettings = sorts;
        settings->saveSettingsGroup(SortTypeSettings::key, sorts.toJson());
    };
    context.artistGrid = [settings] { return settings && settings->personalizationSettings.artistGrid; };
    context.setArtistGrid = [settings](bool grid) {
        if (!settings)
            return;
        settings->personalizationSettings.artistGrid = grid;
        settings->savePersonalizationSettings();
    };
    // The library settings are a second level that may be missing while the settings themselves
    // are open, so both are tested here and in the save below.
    context.searchHistory = [settings] {
        return settings && settings->librarySettings ? settings->librarySettings->value().searchHistory
                                                     : QStringList {};
    };
    context.saveSearchHistory = [settings](const QStringList& history) {
        if (!settings || !settings->librarySettings)
            return;
        settings->librarySettings->value().searchHistory = history;
        settings->saveLibrarySettings();
    };
    // Worked out at each call, so a program left running over New Year does not stay in the old
    // year.
    context.currentYear = [] { return QDate::currentDate().year(); };
    Router* router = shell.router();
    context.push = [router](const QString& location, const QVariant& extra) { router->push(location, extra); };
    context.replace = [router](const QString& location) { router->replace(location); };
    Toasts* toasts = shell.toasts();
    context.showTextToast = [toasts](const QString& text) { toasts->showTextToast(text); };
    context.showSuccessToast = [toasts](const QString& text) { toasts->showSuccessToast(text); };
    context.copyText = [toasts](const QString& text) { copyTextToClipboard(text, toasts); };
    context.scheduler = &shell.scheduler();
    context.bus = &services.eventBus();
    // Adds the library and client lookups to the context made above, which is moved in and not
    // usable afterwards.
    BrowseContext library = libraryBrowseContext([holder] { return holder->libraryRepository(); },
        [holder]() -> MusicServerClient* {
            return holder->musicService() ? holder->musicService()->currentClient() : nullptr;
        },
        std::move(context));
    return std::make_unique<Browse>(std::move(library));
}

// Wires the player bar, the now playing page and its panels. The players may be null: the
// callbacks here that use them test for it and then give a neutral value, such as a rate of 1.0,
// or do nothing.
std::unique_ptr<NowPlaying> nowPlayingForServices(AppServices& services, Shell& shell, PlayerGlobals* players)
{
    NowPlaying::Sources parts;
    AppSettings* settings = services.settings();
    parts.bar.players = players;
    parts.bar.actions = shell.songActions();
    parts.bar.panelOpen = services.notifiers().nowPlayingPanelOpen();
    parts.bar.notifiers = &services.notifiers();
    parts.bar.findSong = [&services](QString rowId) -> QCoro::Task<std::optional<LibrarySong>> {
        return findLibrarySong(&services, std::move(rowId));
    };
    EventBus* bus = &services.eventBus();
    parts.bar.volume = [settings] { return settings ? settings->playerSettings.volume : 1.0; };
    // The same order as in the shell's menus, store, save, then announce, so the bar and the menus
    // stay in step through the event.
    parts.bar.setVolume = [settings, bus](double volume) {
        if (!settings)
            return;
        settings->playerSettings.volume = volume;
        settings->savePlayerSettings();
        bus->fire(VolumeChangedEvent {});
    };
    Toasts* toasts = shell.toasts();
    parts.bar.failureToast = [toasts](const QString& text) { toasts->showFailureToast(text); };
    parts.bar.bus = &services.eventBus();
    // Without settings, 7 minutes count as the limit for long audio; the rewind step below falls
    // back to 15 seconds.
    parts.bar.longAudioMinMinutes = [settings] { return settings ? settings->playerSettings.longAudioMinDuration : 7; };
    parts.bar.rewindSeconds = [settings] { return settings ? settings->personalizationSettings.rewindSeconds : 15; };
    // No text means that no timer is running, so the bar can hide its label. The language is read
    // at each call and follows a switch while the timer runs.
    parts.bar.sleepTimerText = [players]() -> std::optional<QString> {
        if (!players || !players->sleepTimer().isRunning())
            return std::nullopt;
        return players->sleepTimer().sleepTimerRemainingText(currentLanguage() == AppLanguage::chinese);
    };
    parts.scheduler = &shell.scheduler();
    parts.powerSaveMode = [settings] { return settings && settings->themeSettings.powerSaveMode; };
    parts.circleCoverStyle
        = [settings] { return !settings || settings->themeSettings.albumCoverStyle == AlbumCoverStyle::circle; };
    parts.autoWakeScreen = [settings] { return !settings || settings->displaySettings.autoWakeScreen; };
    // The owner pointer says who is asking, so several pages can hold the screen on and release it
    // separately.
    parts.keepScreenOn = [&services](const void* owner, bool keepOn) { services.setKeepScreenOn(owner, keepOn); };
    PlaybackPanelSources& sheets = parts.playbackPanels;
    sheets.currentRate = [players] {
        Player* player = players ? players->currentPlayer() : nullptr;
        return player ? player->rate() : 1.0;
    };
    sheets.applyRate = [players](double rate) {
        // Not awaited: a quick series of presets reaches the player in order.
        if (Player* player = players ? players->currentPlayer() : nullptr)
            startTask(nullptr, player->setRate(rate), u"设置播放速度失败: "_s);
    };
    // The plain number becomes a duration in minutes, so 30 starts a timer of half an hour.
    // Without players the choice has no effect.
    sheets.startSleepTimer = [players](int minutes) {
        if (players)
            players->sleepTimer().startSleepTimer(std::chrono::minutes(minutes));
    };
    sheets.stopWhenSongFinished = [settings] { return settings && settings->playerSettings.stopWhenSongFinished; };
    sheets.setStopWhenSongFinished = [settings](bool stop) {
        if (!settings)
            return;
        settings->playerSettings.stopWhenSongFinished = stop;
        settings->savePlayerSettings();
    };
    sheets.tvMode = [&services] { return services.tvModeActive(); };
    sheets.successToast = [toasts](const QString& text) { toasts->showSuccessToast(text); };
    OverlayPanelViewModel* overlay = shell.frame()->overlayPanel();
    sheets.hidePanel = [overlay] { overlay->close(); };
    parts.overlayShowing = [overlay] { return overlay->isShowing(); };
    // Read once, from the resources built into the program, and kept as bytes. If it cannot be
    // opened the fallback stays empty and the page is built without it.
    QFile background(u":/Tolvane/assets/images/background.png"_s);
    if (background.open(QIODevice::ReadOnly))
        parts.fallbackBackground = background.readAll();
    return std::make_unique<NowPlaying>(std::move(parts));
}

// Wires the lyric pages. With a playback, they get pointers to its globals and its line tracker,
// so the playback must outlive them; without one, both are null together.
std::unique_ptr<LyricsViews> lyricsViewsForServices(AppServices& services, Shell& shell, Playback* playback)
{
    LyricsViews::Sources parts;
    parts.players = playback ? &playback->globals() : nullptr;
    parts.tracker = playback ? &playback->lyricLines() : nullptr;
    parts.settings = services.settings();
    parts.bus = &services.eventBus();
    // The offset is in milliseconds and belongs to the library row. The save runs on its own, so
    // dragging the offset does not wait for the database, and a failure ends in the log.
    parts.saveLyricOffset = [&services](QString rowId, int offsetMs) {
        if (LibraryRepository* repository = services.libraryRepository())
            startTask(nullptr, repository->saveLyricOffset(std::move(rowId), offsetMs), u"保存歌词偏移失败："_s);
    };
    Toasts* toasts = shell.toasts();
    parts.copyText = [toasts](const QString& text) { copyTextToClipboard(text, toasts); };
    parts.failureToast = [toasts](const QString& text) { toasts->showFailureToast(text); };
    parts.textToast = [toasts](const QString& text) { toasts->showTextToast(text); };
    parts.successToast = [toasts](const QString& text) { toasts->showSuccessToast(text); };
    parts.showLoading
        = [toasts](const QString& message, double progress) { toasts->showLoadingWith(message, progress); };
    parts.hideLoading = [toasts] { toasts->hideLoading(); };
    parts.lyricServices = lyricServicesFor(services);
    // Passed as a function and not as a copy, so a changed address is used by the next request of
    // the page.
    parts.textServices = settingsGroup(services, &AppSettings::textServiceSettings);
    return std::make_unique<LyricsViews>(std::move(parts));
}

// Wires the television mode. Its steps for leaving are tasks that can be awaited, so that pausing,
// saving the queue and saving the library can finish before the program exits or moves to the
// background.
std::unique_ptr<Tv> tvForServices(AppServices& services, Shell& shell, Playback* playback)
{
    TvSources parts;
    parts.bus = &services.eventBus();
    parts.overlay = shell.frame()->overlayPanel();
    parts.toasts = shell.toasts();
    parts.scheduler = &shell.scheduler();
    // Finishes at once when there is no playback or no player, so leaving never waits for a player
    // that was not started.
    parts.pausePlayer = [playback]() -> QCoro::Task<void> {
        Player* player = playback ? playback->globals().currentPlayer() : nullptr;
        if (player)
            co_await player->pause();
    };
    parts.saveQueue = [playback]() -> QCoro::Task<void> {
        if (playback)
            co_await playback->persistence().saveQueueProgress();
    };
    // The library's worker runs its writes in order: once the checkpoint is
    // through, every write handed to it before is in the file.
    parts.saveLibrary = [&services]() -> QCoro::Task<void> {
        if (LibraryDatabase* database = services.libraryDatabase())
            co_await database->query(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
    };
    // Asks the platform's side over a method channel and does not wait for a reply. The channel
    // object is needed for this one call only.
    parts.moveToBackground = [&services] {
        MethodChannel(services.methodMessenger(), u"move_to_background"_s, MethodMessenger::Side::application)
            .invokeMethod(u"moveTaskToBack"_s);
    };
    parts.exit = [](int code) { QCoreApplication::exit(code); };
    // True when a client exists whose kind of server gives its playlists no dates. Without a
    // client the answer is false.
    parts.playlistsUndated = [&services] {
        MusicService* music = services.musicService();
        MusicServerClient* client = music ? music->currentClient() : nullptr;
        return client && !client->kind().datesPlaylists;
    };
    AppSettings* settings = services.settings();
    parts.suggestionListId = [settings] { return settings ? settings->dataFetchSettings.suggestionListId : QString(); };
    return std::make_unique<Tv>(std::move(parts));
}

// Wires the home page, the downloads page and the local files page. Later fields are copied from
// earlier ones, so the order of the blocks matters. The lists may be null; the page then has no
// way to play a song list.
std::unique_ptr<Home> homeForServices(
    AppServices& services, Shell& shell, LocalFileContext files, const SongLists* lists)
{
    HomeServices parts;
    parts.home.bus = &services.eventBus();
    parts.home.repository = [&services] { return services.libraryRepository(); };
    parts.home.currentClient = [&services]() -> MusicServerClient* {
        return services.musicService() ? services.musicService()->currentClient() : nullptr;
    };
    parts.home.settings = services.settings();
    LibrarySongSourceContext source;
    source.repository = [&services] { return services.libraryRepository(); };
    // Collects the settings anew at each call, so a changed sort order or suggestion size holds
    // for the next fetch. Without settings the struct's own defaults are returned.
    source.settings = [&services] {
        SongSourceSettings settings;
        if (const AppSettings* app = services.settings()) {
            settings.sorts = app->sortTypeSettings;
            settings.longAudioMinMinutes = app->playerSettings.longAudioMinDuration;
            settings.suggestionSize = app->dataFetchSettings.suggestionSize;
            settings.suggestionListId = app->dataFetchSettings.suggestionListId;
        }
        return settings;
    };
    parts.songSource = std::make_shared<LibrarySongListSource>(std::move(source));
    parts.home.songLists.scheduler = &shell.scheduler();
    parts.home.songLists.bus = &services.eventBus();
    // The home page plays through the same callbacks as the song lists, copied from them, so both
    // share the questions and checks before a play. This is why the song lists have to be built
    // first.
    if (lists) {
        parts.home.songLists.play = lists->listContext().play;
        parts.home.playSongList = [](SongListController& list, int index) {
            // The list is also the owner given to the task, which ties the playing to the list it
            // was started from.
            startTask(&list, list.playSongList(index), u"播放歌曲列表失败："_s);
        };
    }
    parts.tasks = services.notifiers().backgroundTasks();
    parts.downloads.bus = &services.eventBus();
    parts.downloads.queue = [&services] { return services.downloadQueue(); };
    // An empty optional means that nothing could be started, for lack of a client or a library. It
    // is different from a task whose count is 0, which ran and found nothing to delete.
    parts.downloads.deleteLibraryTasks = [&services]() -> std::optional<QCoro::Task<int>> {
        MusicServerClient* client = services.musicService() ? services.musicService()->currentClient() : nullptr;
        LibraryRepository* repository = services.libraryRepository();
        if (!client || !repository)
            return std::nullopt;
        return deleteLibraryDownloadTasks(repository->database(), client->sectionId(), client->server().id);
    };
    Toasts* toasts = shell.toasts();
    parts.downloads.showTextToast = [toasts](const QString& text) { toasts->showTextToast(text); };
    // The caller has filled part of this context already. Moving it in must come before the lines
    // below, or it would overwrite the fields they set.
    parts.files = std::move(files);
    parts.files.bus = &services.eventBus();
    // Copies the lookups given to the home page and the downloads above, so the three pages ask
    // the same source. Those fields must be set before this point.
    parts.files.repository = parts.home.repository;
    parts.files.currentClient = parts.home.currentClient;
    parts.files.downloads = parts.downloads.queue;
    parts.files.settings = services.settings();
    parts.files.toasts = toasts;
    OverlayPanelViewModel* panel = shell.frame()->overlayPanel();
    parts.files.closePanel = [panel] { panel->close(); };
    return std::make_unique<Home>(std::move(parts));
}

// Wires login and server management. The function for the home model may be empty or may give
// null, for example while the home page has not been made, and both cases are handled.
std::unique_ptr<Accounts> accountsForServices(AppServices& services, Shell& shell, std::function<HomeViewModel*()> home)
{
    LoginServices parts;
    parts.music = services.musicService();
    parts.settings = services.settings();
    parts.bus = &services.eventBus();
    parts.presence = shell.frame()->serverPresence();
    parts.toasts = shell.toasts();
    parts.router = shell.router();
    parts.scheduler = &shell.scheduler();
    parts.clearLastCheckTime = [&services] {
        if (NetworkWatcher* watcher = services.networkWatcher())
            watcher->clearLastCheckTime();
    };
    parts.clearSyncTask = [&services] {
        if (LibrarySyncService* sync = services.librarySync())
            sync->clearSyncTask();
    };
    AppSettings* settings = services.settings();
    AppServices* holder = &services;
    // Empties the queue when the server changes, since its songs belong to the server that is
    // left. A running playback does this itself in a task.
    parts.clearPlayback = [holder, settings] {
        if (Playback* playback = holder->playback()) {
            // The playback lives until the event loop has stopped.
            startTask(nullptr, playback->clearForServerChange(), u"清空播放队列失败: "_s);
            return;
        }
        if (!settings)
            return;
        // Without a playback, the saved queue is removed directly: first the copy in memory, then
        // the stored group. Dropping only one of them would leave the old server's songs in the
        // other.
        settings->lastPlaylist.reset();
        settings->removeSettingsGroup(SavedPlayQueue::key);
    };
    parts.tvMode = [&services] { return services.tvModeActive(); };
    // The mode is set before the shell is told, because the shell's own tvMode callback reads it
    // from the services and would still see the old value.
    parts.setTvMode = [&services, &shell](bool on) {
        services.setTvModeActive(on);
        shell.tvModeSwitched();
    };
    parts.isTvDevice = [] { return isTvModeDevice(); };
    ServerManagementServices management;
    management.login = std::move(parts);
    management.panel = shell.frame()->overlayPanel();
    management.sync = [&services] { return services.librarySync(); };
    management.database = [&services] { return services.libraryDatabase(); };
    AppFrame* frame = shell.frame();
    // The model is fetched at the moment of the reload. It is reset before it loads, so sections
    // of the former server are gone while the new ones are on their way. The playlists are loaded
    // even when there is no home model.
    management.reloadHomeAndPlaylists = [frame, home] {
        if (HomeViewModel* model = home ? home() : nullptr) {
            model->reset();
            model->loadHomeSections();
        }
        frame->playlists()->loadPlaylists();
    };
    management.libraryHasSongs
        = [holder](QString serverId, QString sectionId) { return libraryHasSongs(holder, serverId, sectionId); };
    management.refreshServerStatus = [holder](MusicServerClient* client) { return refreshStatus(holder, client); };
    Toasts* toasts = shell.toasts();
    management.copyText = [toasts](const QString& text) { copyTextToClipboard(text, toasts); };
    return std::make_unique<Accounts>(std::move(management));
}

namespace {

// Gives none when there is no library or no client, which the page cannot tell from an album that
// was not found. The force flag is passed through unchanged.
QCoro::Task<std::optional<LibraryAlbum>> albumDetailOf(AppServices* holder, QString albumId, bool force)
{
    LibraryRepository* library = holder->libraryRepository();
    MusicServerClient* client = holder->musicService() ? holder->musicService()->currentClient() : nullptr;
    if (!library || !client)
        co_return std::nullopt;
    co_return co_await library->fetchAlbumDetail(*client, std::move(albumId), force);
}

// One function for both changes of an album. A rating comes first: with a rating of 4 the rating
// alone is sent, even if a star is given too. Without a rating, star true adds the favourite, and
// false or no value removes it. The result is false when there is no client.
QCoro::Task<bool> changeAlbumOn(
    AppServices* holder, QPointer<Toasts> toasts, QString albumId, std::optional<int> rating, std::optional<bool> star)
{
    std::shared_ptr<MusicServerClient> client
        = holder->musicService() ? holder->musicService()->sharedCurrentClient() : nullptr;
    if (!client)
        co_return false;
    ItemTarget target;
    target.albumId = albumId;
    // The client is captured by shared pointer, so it stays alive with this call while the request
    // is under way. The rating and the star are copied for the same reason.
    std::function<QCoro::Task<void>()> call = [client, target, rating, star]() -> QCoro::Task<void> {
        if (rating) {
            co_await client->rateItem(*rating, target);
        } else if (star.value_or(false)) {
            co_await client->addFavorite(target);
        } else {
            co_await client->removeFavorite(target);
        }
    };
    // The toasts may be gone by the time the server answers. The QPointer is null then and the
    // message is dropped.
    std::function<void(const QString&)> failed = [toasts](const QString& text) {
        if (toasts)
            toasts->showFailureToast(text);
    };
    co_return co_await runServerCall(std::move(call), std::move(failed));
}

// Takes the song actions as a QPointer and tests them at the start, so a page that outlives the
// shell gets no answer instead of reaching a deleted object.
QCoro::Task<std::optional<QVariant>> panelOf(
    QPointer<SongActions> actions, QString view, QVariantMap properties, bool asDialog)
{
    if (!actions)
        co_return std::nullopt;
    co_return co_await actions->showPanel(std::move(view), std::move(properties), asDialog);
}

// The songs page has asked the user already; the playlist actions do the rest.
QCoro::Task<void> deleteConfirmedPlaylistOf(QPointer<PlaylistActions> playlists, QString id)
{
    if (playlists)
        co_await playlists->deleteConfirmedPlaylist(std::move(id));
}

// Builds the services of the songs page. It keeps the shell's objects in QPointers, since a page's
// task can end after the shell has been torn down; the callbacks then do nothing. The services and
// the settings are plain pointers and must live longer.
SongsPageServices songsPageServicesFor(AppServices* holder, Shell& shell, QPointer<PlaylistActions> playlists)
{
    AppSettings* settings = holder->settings();
    QPointer<Toasts> toasts = shell.toasts();
    SongsPageServices page;
    // The page gets the type and the direct mode as they are now, not the server itself, so it has
    // to ask again after a server change.
    page.currentServer = [holder]() -> std::optional<SongsPageServer> {
        const auto server = holder->musicService() ? holder->musicService()->currentServer() : nullptr;
        if (!server)
            return std::nullopt;
        return SongsPageServer { server->serverType, server->directMode };
    };
    page.storeSortType = [settings](const QString& type, SortType sort) {
        // The lookup gives a pointer into the settings, or null for a list type that has no sort
        // of its own. Writing through it changes the settings in place, which is why the save
        // below already contains the new sort.
        SortType* field = settings ? settings->sortTypeSettings.songSortTypeFor(type) : nullptr;
        if (!field)
            return false;
        *field = sort;
        settings->saveSettingsGroup(SortTypeSettings::key, settings->sortTypeSettings.toJson());
        return true;
    };
    page.storeSuggestionSize = [settings](int size) {
        if (!settings)
            return;
        settings->dataFetchSettings.suggestionSize = size;
        settings->saveDataFetchSettings();
    };
    page.storeSuggestionListId = [settings](const QString& id) {
        if (!settings)
            return;
        settings->dataFetchSettings.suggestionListId = id;
        settings->saveDataFetchSettings();
    };
    page.fetchAlbumDetail
        = [holder](QString albumId, bool force) { return albumDetailOf(holder, std::move(albumId), force); };
    page.changeAlbum = [holder, toasts](QString albumId, std::optional<int> rating, std::optional<bool> star) {
        return changeAlbumOn(holder, toasts, std::move(albumId), rating, star);
    };
    page.showSuccessToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showSuccessToast(text);
    };
    page.showFailureToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showFailureToast(text);
    };
    page.showLoading = [toasts] {
        if (toasts)
            toasts->showLoading();
    };
    page.dismissLoading = [toasts] {
        if (toasts)
            toasts->dismissLoading();
    };
    // Taken once from the shell and shared by copies; the selection services reuse the same panel
    // callback.
    QPointer<SongActions> actions = shell.songActions();
    page.showPanel = [actions](QString view, QVariantMap properties, bool asDialog) {
        return panelOf(actions, std::move(view), std::move(properties), asDialog);
    };
    page.deletePlaylist = [playlists](QString id) { return deleteConfirmedPlaylistOf(playlists, std::move(id)); };
    QPointer<Router> router = shell.router();
    page.closePage = [router] {
        // The first page of the stack has nothing beneath it, so it is left open when it cannot be
        // popped.
        if (router && router->canPop())
            router->pop();
    };
    return page;
}

// The counterpart of albumDetailOf for one song, with the same answer of none when library or
// client is missing.
QCoro::Task<std::optional<LibrarySong>> songDetailOf(AppServices* holder, QString songId, bool force)
{
    LibraryRepository* library = holder->libraryRepository();
    MusicServerClient* client = holder->musicService() ? holder->musicService()->currentClient() : nullptr;
    if (!library || !client)
        co_return std::nullopt;
    co_return co_await library->fetchSongDetail(*client, std::move(songId), force);
}

// Asks for the album's cover and not for one of the song: the id is the album's and the type says
// so. The artists of the album are preferred, and the song's own, joined with slashes, stand in
// for them. The result is not used, as the call is made for its effect on the stored cover.
QCoro::Task<void> refreshCoverOf(CoverServices covers, LibrarySong song)
{
    CoverRequest request;
    request.id = song.albumId;
    request.coverArtId = song.coverArtId;
    request.album = song.album;
    request.artist = song.albumArtists.isEmpty() ? song.artists.join(u'/') : song.albumArtists.join(u'/');
    request.type = CoverType::album;
    co_await fetchCover(std::move(covers), std::move(request), true);
}

// Builds the services of the song details page. The lyric and cover bundles are made once and
// copied into their callbacks, and their lookups inside still follow the current server.
SongDetailsServices songDetailsServicesFor(AppServices& services, Shell& shell)
{
    AppServices* holder = &services;
    QPointer<Toasts> toasts = shell.toasts();
    SongDetailsServices details;
    details.fetchSongDetail
        = [holder](QString songId, bool force) { return songDetailOf(holder, std::move(songId), force); };
    details.findLyrics
        = [lyrics = lyricServicesFor(services)](LibrarySong song) { return firstLyricOf(lyrics, std::move(song)); };
    details.saveLocalSongInfo = [holder](LocalSongInfo info) -> QCoro::Task<void> {
        if (LibraryRepository* library = holder->libraryRepository())
            co_await library->saveLocalSongInfo(std::move(info));
    };
    details.refreshCover = [covers = coverServicesFor(services)](const LibrarySong& song) {
        // The song comes in by reference and is copied into the coroutine, so the page may change
        // or drop its own while the cover is loading.
        startTask(nullptr, refreshCoverOf(covers, song), u"刷新封面失败："_s);
    };
    details.songUpdated = [holder](const LibrarySong& song) {
        SongUpdatedEvent event;
        // The event gets its own shared copy, so a listener may keep the song after the page that
        // sent it has closed.
        event.song = std::make_shared<LibrarySong>(song);
        holder->eventBus().fire(std::move(event));
    };
    details.networkUsable = [holder] { return holder->isNetworkUsable(); };
    details.hasClient = [holder] { return holder->musicService() && holder->musicService()->currentClient(); };
    details.serverType = [holder] {
        const auto server = holder->musicService() ? holder->musicService()->currentServer() : nullptr;
        // A server type is required here even without a server, and subsonic stands in for it.
        // hasClient above tells the two cases apart.
        return server ? server->serverType : MusicServerType::subsonic;
    };
    details.customApi = settingsGroup(services, &AppSettings::customApiSettings);
    details.copyText = [toasts](const QString& text) { copyTextToClipboard(text, toasts); };
    QPointer<SongActions> actions = shell.songActions();
    // Goes through the song actions, so the page opens an artist by the same way as the menus do.
    details.openArtistOfSong = [actions](const QString& songId) {
        if (actions)
            actions->openArtistOfSong(songId);
    };
    details.pushRoute = [actions](const QString& location) {
        if (actions)
            actions->pushRoute(location);
    };
    details.openLink = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    details.showLoading = [toasts] {
        if (toasts)
            toasts->showLoading();
    };
    details.dismissLoading = [toasts] {
        if (toasts)
            toasts->dismissLoading();
    };
    details.showFailureToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showFailureToast(text);
    };
    return details;
}

QCoro::Task<void> unstarSongsOf(AppServices* holder, QStringList songIds)
{
    // The list that asked announces the change itself, once, to every list.
    if (LibraryRepository* library = holder->libraryRepository())
        co_await library->toggleFavourite(false, std::move(songIds), false);
}

// Moves its own copies of the arguments into the call. If the playlist actions are gone, the task
// finishes without a change.
QCoro::Task<void> removeFromPlaylistOf(
    QPointer<PlaylistActions> playlists, QString playlistId, QString name, QStringList rowIds, QString firstTitle)
{
    if (playlists)
        co_await playlists->removeSongsFromPlaylist(
            std::move(playlistId), std::move(name), std::move(rowIds), std::move(firstTitle));
}

// Serves the actions on a selection of songs. Three callbacks are copied from the page's services,
// so those must be filled before this is called; an empty one would be copied as empty.
SongListSelectionServices selectionServicesFor(
    AppServices* holder, QPointer<Toasts> toasts, const SongsPageServices& page, QPointer<PlaylistActions> playlists)
{
    SongListSelectionServices selection;
    selection.networkUsable = [holder] { return holder->isNetworkUsable(); };
    selection.showTextToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showTextToast(text);
    };
    selection.showLoading = page.showLoading;
    selection.dismissLoading = page.dismissLoading;
    selection.showPanel = page.showPanel;
    selection.unstarSongs = [holder](QStringList ids) { return unstarSongsOf(holder, std::move(ids)); };
    selection.removeFromPlaylist
        = [playlists](QString playlistId, QString name, QStringList rowIds, QString firstTitle) {
              return removeFromPlaylistOf(
                  playlists, std::move(playlistId), std::move(name), std::move(rowIds), std::move(firstTitle));
          };
    return selection;
}

// The queue of the running program as "play this song now" reaches it.
PlayNowQueue playNowQueueOf(AppServices* holder)
{
    // Shared by the callbacks below and asked again in each of them, so a queue made after this
    // call is found. It gives null while there is no playback, and each callback then has its own
    // neutral answer.
    const auto controller = [holder]() -> QueueController* {
        return holder->playback() ? &holder->playback()->queueController() : nullptr;
    };
    PlayNowQueue queue;
    // A controller without a queue and no controller at all give the same false, so the caller
    // needs only this one test.
    queue.hasQueue = [controller] { return controller() && std::as_const(*controller()).queue().has_value(); };
    queue.songs = [controller] { return controller() ? controller()->currentQueueSongs() : QList<AudioInfo> {}; };
    queue.position = [controller]() -> std::optional<int> {
        if (!controller())
            return std::nullopt;
        const std::optional<PlayQueue>& current = std::as_const(*controller()).queue();
        return current ? current->currentIndex : std::nullopt;
    };
    queue.remove = [controller](int position) {
        if (controller())
            controller()->removeFromQueue(position);
    };
    queue.insert = [controller](int position, AudioInfo entry) {
        if (controller())
            controller()->insertIntoQueue(position, std::move(entry));
    };
    // The controller is taken into a local before the wait, and the row id is moved into the task,
    // so nothing captured is needed once it is suspended.
    queue.playQueueSong = [controller](QString rowId) -> QCoro::Task<void> {
        if (QueueController* queue = controller())
            co_await queue->playQueueSong(std::move(rowId));
    };
    queue.play = [holder]() -> QCoro::Task<void> {
        Player* player = holder->playback() ? holder->playback()->currentPlayer() : nullptr;
        if (player)
            co_await player->play();
    };
    queue.playQueue = [controller](PlayQueue request) {
        if (controller())
            controller()->playQueue(std::move(request));
    };
    return queue;
}

} // namespace

// Wires the song lists and the pages that open from them. The cache function must be callable,
// though it may return null while there is no cache. It has to run after shellForServices, whose
// playlist actions it looks for, and after playback exists if the lists are to follow its state.
std::unique_ptr<SongLists> songListsForServices(
    AppServices& services, Shell& shell, std::function<AudioCacheStore*()> audioCache)
{
    AppServices* holder = &services;
    AppSettings* settings = services.settings();
    SongLists::Services lists;
    LibrarySongSourceContext source;
    source.repository = [holder] { return holder->libraryRepository(); };
    source.client = [holder]() -> MusicServerClient* {
        return holder->musicService() ? holder->musicService()->currentClient() : nullptr;
    };
    source.audioCache = audioCache;
    // Read at each fetch; without settings the defaults of the struct are used, so a list can be
    // shown before settings exist.
    source.settings = [settings] {
        SongSourceSettings s;
        if (!settings)
            return s;
        s.sorts = settings->sortTypeSettings;
        s.longAudioMinMinutes = settings->playerSettings.longAudioMinDuration;
        s.suggestionSize = settings->dataFetchSettings.suggestionSize;
        s.suggestionListId = settings->dataFetchSettings.suggestionListId;
        return s;
    };
    lists.source = std::make_shared<LibrarySongListSource>(std::move(source));
    lists.scheduler = &shell.scheduler();
    lists.bus = &services.eventBus();
    Toasts* toasts = shell.toasts();
    SongListPlayback& play = lists.play;
    play.enforceAudioCacheLimit = [audioCache]() -> QCoro::Task<void> {
        if (AudioCacheStore* cache = audioCache())
            co_await cache->enforceAudioCacheLimit();
    };
    play.saveLocalSongInfos = [holder](QList<LocalSongInfo> infos) -> QCoro::Task<void> {
        if (LibraryRepository* library = holder->libraryRepository())
            co_await library->saveLocalSongInfos(std::move(infos));
    };
    // Gives the queue away; without a playback it is dropped and nothing plays.
    play.playQueue = [holder](PlayQueue queue) {
        if (Playback* playback = holder->playback())
            playback->queueController().playQueue(std::move(queue));
    };
    SongActions* actions = shell.songActions();
    play.mayStream = [holder, actions] { return mayStreamOn(holder, actions); };
    play.excludeLongAudio = [settings] { return settings && settings->playerSettings.excludeLongAudio; };
    play.showLoading = [toasts] { toasts->showLoading(); };
    play.dismissLoading = [toasts] { toasts->dismissLoading(); };
    // An empty string stands for no queue, so a list can compare its own id with this without a
    // further test.
    play.currentQueueId = [holder] {
        Playback* playback = holder->playback();
        if (!playback)
            return QString();
        const std::optional<PlayQueue>& queue = playback->queueController().queue();
        return queue ? queue->id : QString();
    };
    // Taken at build time, unlike the lookups around it. If playback is made later, this stays
    // null and the lists do not learn which song is playing.
    play.state = services.playback() ? &services.playback()->globals().state() : nullptr;
    play.offline = [holder] { return !holder->isNetworkUsable(); };
    play.cachedOnDisk = [audioCache](const ListedSong& song) {
        AudioCacheStore* cache = audioCache();
        if (!cache)
            return false;
        // What the cache names and finds a song's file by.
        AudioInfo entry;
        entry.id = song.rowId;
        entry.itemId = song.id;
        entry.suffix = song.audioSuffix;
        entry.cachedFilePath = song.cachedFilePath;
        // The cache answers with a path, which does not yet mean that the file is there. Both the
        // path and the file on disk are tested, so a song whose cached file was removed is not
        // offered as playable offline.
        const QString path = cache->cachedAudioPath(entry);
        return !path.isEmpty() && QFile::exists(path);
    };
    // A list type is played through in the mode stored for it; without settings the mode is "all".
    lists.playModeFor = [settings](const QString& type) {
        return settings ? settings->playModeSettings.playModeFor(type) : PlayMode::all;
    };
    // Saves only when the mode was accepted for this type. False tells the caller that nothing was
    // stored, either for lack of settings or because setPlayModeFor refused.
    lists.storePlayMode = [settings](const QString& type, PlayMode mode) {
        if (!settings || !settings->playModeSettings.setPlayModeFor(type, mode))
            return false;
        settings->savePlayModeSettings();
        return true;
    };
    lists.doubleClickToPlay = [settings] { return settings && settings->personalizationSettings.doubleClickToPlay; };
    // With no settings the lists behave as in power save mode.
    lists.powerSaveMode = [settings] { return !settings || settings->themeSettings.powerSaveMode; };
    EventBus* bus = &services.eventBus();
    // Finds the actions that shellForServices made a direct child of the shell. The search does
    // not go deeper, so a change of their parent would give null here and leave the lists without
    // playlist actions.
    PlaylistActions* playlists = shell.findChild<PlaylistActions*>(QString(), Qt::FindDirectChildrenOnly);
    lists.playlists = playlists;
    // Makes a fresh set of sources for each artist page, so the pages share no state beyond the
    // services and the toasts they point to.
    lists.artistInfo = [holder, toasts] {
        ArtistInfoSources sources;
        sources.currentClient = [holder]() -> std::shared_ptr<MusicServerClient> {
            return holder->musicService() ? holder->musicService()->sharedCurrentClient() : nullptr;
        };
        sources.repository = [holder] { return holder->libraryRepository(); };
        sources.showSuccessToast = [toasts](const QString& text) { toasts->showSuccessToast(text); };
        sources.showFailureToast = [toasts](const QString& text) { toasts->showFailureToast(text); };
        sources.networkUsable = [holder] { return holder->isNetworkUsable(); };
        // Builds the queue view at the press, then looks the song up by its key and plays it
        // through that view.
        sources.playSongNow = [holder](QString key) {
            return playLibrarySongNow(holder->libraryRepository(), playNowQueueOf(holder), std::move(key));
        };
        return sources;
    };
    // Gives null without a library, so the caller must be ready for no model. Otherwise the new
    // model gets the given parent, and with it its owner.
    lists.playlistTargets = [holder, bus, playlists](QStringList songIds, QObject* parent) -> PlaylistTargetsModel* {
        LibraryRepository* library = holder->libraryRepository();
        if (!library)
            return nullptr;
        PlaylistTargetsModel::Sources sources
            = PlaylistTargetsModel::librarySources(*library, [holder]() -> std::shared_ptr<MusicServerClient> {
                  return holder->musicService() ? holder->musicService()->sharedCurrentClient() : nullptr;
              });
        // The model may outlive the playlist actions, so the two callbacks below hold them weakly
        // and test before use.
        QPointer<PlaylistActions> actions = playlists;
        sources.starSongs = [actions](QStringList ids) {
            if (actions)
                startTask(actions.data(), actions->starSongs(std::move(ids)), u"收藏歌曲失败："_s);
        };
        sources.addSongsToPlaylist = [actions](QStringList ids, QString playlistId) {
            if (!actions)
                return;
            QCoro::Task<bool> adding = actions->addSongsToPlaylist(std::move(ids), std::move(playlistId));
            // Whether the songs were added is of no interest here, so the result is taken by an
            // empty function. The template arguments are spelled out because the task carries a
            // bool.
            startTask<PlaylistActions*, bool>(actions.data(), std::move(adding), [](bool) {});
        };
        return new PlaylistTargetsModel(std::move(songIds), std::move(sources), bus, parent);
    };
    // This assignment replaces the whole struct, so the extra callback of the next line has to
    // come after it. The selection services further down copy from the finished page, so they come
    // later still.
    lists.page = songsPageServicesFor(holder, shell, playlists);
    lists.page.recommendationsChanged = [bus] { bus->fire(RecommendationsRefreshedEvent {}); };
    lists.details = songDetailsServicesFor(services, shell);
    lists.setSelectionActionBar = [holder](QObject* bar) { holder->notifiers().setControlBarOverride(bar); };
    lists.selection = selectionServicesFor(holder, toasts, lists.page, playlists);
    return std::make_unique<SongLists>(std::move(lists));
}

// Makes the music service, links it to the stored servers and registers it. The registry may be
// null; the service is then made without servers and the two registry callbacks are not used.
std::shared_ptr<MusicService> startMusicService(AppServices& services, MusicServerSettings* registry,
    QString plexAccountUrl, std::function<void()> save, std::function<void()> tokenExpired,
    std::function<void(const LineChangedEvent&)> lineChanged)
{
    // Set before the settings are applied, so a change that applying makes to the registry is
    // already saved.
    if (registry)
        registry->onChanged = std::move(save);
    auto service = std::make_shared<MusicService>();
    service->setPlexAccountUrl(std::move(plexAccountUrl));
    service->applyServerSettings(registry);
    service->onTokenExpired = std::move(tokenExpired);
    // The watcher is made by a later step; a call that fails before it exists has no check to start.
    service->onCurrentLineUnreachable = [&services] {
        if (NetworkWatcher* watcher = services.networkWatcher())
            watcher->onCurrentLineUnreachable();
    };
    // Set only after the settings are applied, so a line chosen while the service is being set up
    // is not reported as a change.
    if (registry)
        registry->onLineChanged = std::move(lineChanged);
    // Registered last: whoever finds the service through AppServices gets it with its servers and
    // callbacks in place.
    services.setMusicService(service);
    return service;
}

// Gives the watcher its view of the services as lookups. The watcher can so be made before the
// settings or a server are there, and waiting for the secrets ends at once without settings.
NetworkWatcherContext networkWatcherContextFor(AppServices& services)
{
    NetworkWatcherContext context;
    context.bus = &services.eventBus();
    context.currentClient = [&services]() -> std::shared_ptr<MusicServerClient> {
        MusicService* music = services.musicService();
        return music ? music->sharedCurrentClient() : nullptr;
    };
    context.secretsRead = [&services] { return secretsReadOf(services.settings()); };
    context.connectivityKind = [&services] { return services.connectivityKind(); };
    context.setConnectivityKind = [&services](ConnectivityKind kind) { services.setConnectivityKind(kind); };
    return context;
}

std::shared_ptr<NetworkWatcher> installNetworkWatcher(AppServices& services, ConnectivitySource* source)
{
    auto watcher = std::make_shared<NetworkWatcher>(networkWatcherContextFor(services));
    std::weak_ptr<NetworkWatcher> weak = watcher;
    // The services hold both the watcher and this function. A weak pointer keeps the function from
    // owning the watcher, so the watcher can be freed. Once it is gone the answer is false, which
    // means not offline.
    services.setNetworkWatcher(watcher, [weak] {
        const auto living = weak.lock();
        return living && living->offline();
    });
    // A caller can pass its own source of network changes; otherwise the system's is made.
    if (!source)
        source = new SystemConnectivitySource(watcher.get());
    // The network the device is on at start counts as known, not as a change:
    // without it no status refresh would run until the network changed.
    services.setConnectivityKind(strongestKind(source->current()));
    // Listening begins after the starting kind is set, so the first report is compared with a
    // known network.
    watcher->listenTo(source);
    return watcher;
}

// Gives the download queue its services. The HTTP client and the audio cache are kept by address,
// so both must outlive the queue; the library, client and settings are asked for at each use.
DownloadQueueContext downloadQueueContextFor(AppServices& services, HttpClient& http, const AudioCacheStore& cache)
{
    DownloadQueueContext context;
    context.bus = &services.eventBus();
    context.http = &http;
    context.library = [&services] { return services.libraryRepository(); };
    context.currentClient = [&services]() -> MusicServerClient* {
        return services.musicService() ? services.musicService()->currentClient() : nullptr;
    };
    // Without a service, or when it has no headers for this client, an empty set is sent with the
    // download.
    context.playbackHeaders = [&services](const MusicServerClient& client) {
        MusicService* service = services.musicService();
        return service ? service->playbackHeaders(client).value_or(HttpHeaders {}) : HttpHeaders {};
    };
    context.transformSettings = [&services] {
        return services.settings() ? services.settings()->transformSettings : TransformSettings::groupAbsent();
    };
    context.sortTypeSettings = [&services] {
        return services.settings() ? services.settings()->sortTypeSettings : SortTypeSettings::groupAbsent();
    };
    // Read from the cache at each call, so a changed music folder holds for the next download.
    context.musicFolder = [&cache] { return cache.paths().musicFolder; };
    context.networkUsable = [&services] { return services.isNetworkUsable(); };
    context.onMobileNetwork = [&services] { return services.connectivityKind() == ConnectivityKind::mobile; };
    context.lookUpLyrics
        = [lyrics = lyricServicesFor(services)](LibrarySong song) { return firstLyricOf(lyrics, std::move(song)); };
    // Ends in songCoverOf, which throws when no cover can be had. The queue therefore has to treat
    // a failed cover as an exception and not as an empty result.
    context.fetchCover
        = [covers = coverServicesFor(services)](MusicServerClient& client, LibrarySong song, HttpHeaders headers) {
              return songCoverOf(covers, client, std::move(song), std::move(headers));
          };
    return context;
}

// The result may be copied freely, as its users above do: the copies share the HTTP client by
// pointer and look up the music service and the cover settings at each request.
CoverServices coverServicesFor(AppServices& services)
{
    CoverServices covers;
    covers.musicService = [&services] { return services.musicService(); };
    covers.http = &services.generalHttp().client();
    covers.customApi = settingsGroup(services, &AppSettings::customApiSettings);
    return covers;
}

// Made on the same plan as the cover services, so copies stay current. The library is included
// because lyrics may also be found there without a network.
LyricServices lyricServicesFor(AppServices& services)
{
    LyricServices lyrics;
    lyrics.currentClient = [&services]() -> MusicServerClient* {
        MusicService* music = services.musicService();
        return music ? music->currentClient() : nullptr;
    };
    lyrics.networkUsable = [&services] { return services.isNetworkUsable(); };
    lyrics.library = [&services] { return services.libraryRepository(); };
    lyrics.http = &services.generalHttp().client();
    lyrics.customApi = settingsGroup(services, &AppSettings::customApiSettings);
    lyrics.ignoreEmptyLine = [&services] {
        const AppSettings* settings = services.settings();
        // Empty lines are left out unless open settings say otherwise.
        return !settings || settings->themeSettings.ignoreEmptyLine;
    };
    return lyrics;
}

// Gives the playback reporter what it observes and where it writes. Five of the arguments are kept
// by address, so the players, the HTTP client, the media builder and the cache must live at least
// as long as the reporter.
PlaybackReporterContext playbackReporterContextFor(AppServices& services, PlayerGlobals& players, HttpClient& http,
    const MediaBuilder& media, const AudioCacheStore& cache)
{
    PlaybackReporterContext context;
    context.players = &players;
    context.bus = &services.eventBus();
    context.http = &http;
    context.media = &media;
    context.cache = &cache;
    context.currentClient = [&services]() -> MusicServerClient* {
        return services.musicService() ? services.musicService()->currentClient() : nullptr;
    };
    context.library = [&services] { return services.libraryRepository(); };
    // Streamed songs are saved unless open settings forbid it.
    context.saveWhenStreaming
        = [&services] { return !services.settings() || services.settings()->transformSettings.saveWhenStreaming; };
    return context;
}

namespace {

// An empty list is returned both for a server without playlists and when there is no library or
// client. The shared pointer keeps the client alive until the fetch is done.
QCoro::Task<QList<LibraryPlaylist>> currentPlaylists(AppServices* services)
{
    LibraryRepository* repository = services->libraryRepository();
    const std::shared_ptr<MusicServerClient> client
        = services->musicService() ? services->musicService()->sharedCurrentClient() : nullptr;
    if (!repository || !client)
        co_return QList<LibraryPlaylist> {};
    co_return co_await repository->fetchPlaylists(*client);
}

} // namespace

namespace {

// Adds the storage callbacks to the settings. Without a cache function they are left unset, so the
// settings pages must test them before calling.
void addStoragePages(SettingsContext& context, Toasts* toasts, std::function<AudioCacheStore*()> audioCache,
    std::function<std::optional<AudioInfo>()> currentSong)
{
    if (!audioCache)
        return;
    // Reads the figures the cache has at hand, without waiting; countStorage below is the one that
    // has them worked out anew.
    context.storageUsage = [audioCache] {
        AudioCacheStore* cache = audioCache();
        return cache ? cache->storageUsage() : StorageUsage {};
    };
    context.countStorage = [audioCache]() -> QCoro::Task<StorageUsage> {
        AudioCacheStore* cache = audioCache();
        if (!cache)
            co_return StorageUsage {};
        co_return co_await cache->cacheStatistics();
    };
    // One callback serves both kinds: true clears the songs, false the images. It returns the
    // figures after the clearing, so the page can show them without a second call. The captures
    // are read before the wait, and the cache is a local pointer afterwards.
    context.cleanStorage = [audioCache, currentSong, toasts](bool audio) -> QCoro::Task<StorageUsage> {
        AudioCacheStore* cache = audioCache();
        if (!cache)
            co_return StorageUsage {};
        StoragePageHooks hooks;
        hooks.showLoading = [toasts](const QString& text) { toasts->showLoading(text); };
        hooks.hideLoading = [toasts] { toasts->hideLoading(); };
        // The current song is asked for at the moment of clearing and handed to the cache. Without
        // a function for it, or without a song, none is passed.
        if (audio)
            co_await cache->clearSongCache(hooks, currentSong ? currentSong() : std::nullopt);
        else
            co_await cache->clearImageCache(hooks);
        co_return cache->storageUsage();
    };
    context.backgroundsFolder = [audioCache] {
        AudioCacheStore* cache = audioCache();
        return cache ? cache->paths().backgroundsFolder : QString();
    };
}

} // namespace

// The cast gives null for another kind of player and for no player, so the choice then has no
// effect on sound.
void useLocalOutputDevice(PlayerGlobals* players, const QString& name)
{
    // Only the player of this computer has output devices to choose from.
    if (auto* local = players ? dynamic_cast<LocalPlayer*>(players->currentPlayer()) : nullptr)
        local->engine().setAudioDevice(name);
}

// Wires the settings screens. Some values are taken once, such as the version and the addresses,
// and others are lookups. The shell and the players are kept by pointer and must outlive the
// screens.
std::unique_ptr<SettingsScreens> settingsScreensForServices(AppServices& services, Shell& shell, PlayerGlobals* players,
    std::function<DesktopLyricBridge*()> desktopLyrics, std::function<AudioCacheStore*()> audioCache,
    std::function<std::optional<AudioInfo>()> currentSong)
{
    SettingsContext context(services.currentServer(), shell.prompts(), shell.navigation());
    AppServices* holder = &services;
    context.settings = services.settings();
    context.bus = &services.eventBus();
    context.tvMode = [holder] { return holder->tvModeActive(); };
    context.checkServerConnection = [holder] {
        if (NetworkWatcher* watcher = holder->networkWatcher())
            startTask(nullptr, watcher->checkServerConnection(true), u"检查服务器连接失败："_s);
    };
    // Without players these four callbacks stay unset, so a page has to test for them; the timer
    // and device entries depend on it.
    if (players) {
        context.sleepTimerRunning = [players] { return players->sleepTimer().isRunning(); };
        context.sleepTimerText = [players] {
            return players->sleepTimer().sleepTimerRemainingText(currentLanguage() == AppLanguage::chinese);
        };
        context.cancelSleepTimer = [players] { players->sleepTimer().cancelSleepTimer(); };
        context.useOutputDevice = [players](const QString& name) { useLocalOutputDevice(players, name); };
    }
    Toasts* toasts = shell.toasts();
    Shell* shellPointer = &shell;
    context.fetchPlaylists = [holder] { return currentPlaylists(holder); };
    NowPlayingViewModel* nowPlaying = shell.frame()->nowPlaying();
    context.outputDevices = [nowPlaying] { return nowPlaying->outputDevices().value_or(QList<AudioOutputDevice> {}); };
    context.currentOutputDevice = [nowPlaying] { return nowPlaying->currentOutputDeviceName(); };
    UpdateViewModel* update = shell.frame()->update();
    context.updateKnown = [update] { return update->latest().has_value(); };
    context.updateAvailable = [update] { return update->updateAvailable(); };
    context.openUpdateDialog = [shellPointer] { shellPointer->openUpdateDialog(); };
    context.version = services.packageInfo().version;
    context.buildNumber = services.packageInfo().buildNumber;
    Theme* theme = shell.theme();
    context.currentTheme = [theme] { return theme->state(); };
    context.applyTheme = [theme](const ThemeSelection& selection) { theme->applyTheme(selection); };
    ThemeViewModel* themeViewModel = shell.frame()->themeViewModel();
    context.notifyThemeViewModel = [themeViewModel] { themeViewModel->notify(); };
    context.readLatestLog = [] { return readLatestLog(); };
    // The function for the group is made and called at once, so the pages show the addresses as
    // they were when the screens were built.
    context.addresses = SettingsAddresses::of(settingsGroup(services, &AppSettings::textServiceSettings)());
    context.desktopLyrics = std::move(desktopLyrics);
    context.statusBar = [holder] { return holder->statusBarChannelHandler(); };
    // The pointers are tested from left to right, so the state is read only when there are players
    // and one of them is current.
    context.playing = [players] { return players && players->currentPlayer() && players->state().playing(); };
    context.appInBackground = [holder] { return holder->appInBackground(); };
    context.latestLyricExchange = [holder] { return holder->generalHttp().latestExchange(); };
    // The last use of both functions in this call, so they are moved. It must come before the
    // context itself is moved into the screens.
    addStoragePages(context, toasts, std::move(audioCache), std::move(currentSong));
    auto screens = std::make_unique<SettingsScreens>(std::move(context));
    SettingsScreens* made = screens.get();
    // These three signals all lead to the same refresh, because the pages pull their values
    // through the callbacks above and are not told what changed. The screens are the receiver, so
    // the connections end with them.
    QObject::connect(nowPlaying, &NowPlayingViewModel::changed, made, &SettingsScreens::tellPagesChanged);
    QObject::connect(update, &UpdateViewModel::latestChanged, made, &SettingsScreens::tellPagesChanged);
    QObject::connect(themeViewModel, &ThemeViewModel::changed, made, &SettingsScreens::tellPagesChanged);
    return screens;
}
