/*
 * Carries out what a song's actions ask of the server, the library, the queue and the shell.
 * Server calls run as coroutines through one wrapper that turns an exception into a log line, a
 * toast text and a false answer, so a rating save goes on to reload and announce the song only
 * after the server took it. ServiceSongActions mostly forwards to the services it was given and
 * turns into a no-op where a view, library or client is absent. Opening an artist page is the long
 * path: it waits several times, and after a wait checks that the object still exists before
 * touching its members.
 */
#include "shell/SongActions.h"

#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "covers/CoverViewModel.h"
#include "library/CurrentLibrary.h"
#include "library/repository/LibraryRepository.h"
#include "model/ServerConfig.h"
#include "playback/PlaybackControl.h"
#include "playback/SleepTimer.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"
#include "shell/CoverColorScheme.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"
#include "shell/Theme.h"
#include "shell/Toasts.h"
#include "shell/UserPrompts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Takes its arguments by value, so the coroutine frame owns the client and the id until the call
// ends. It reads nothing of ServiceSongActions, which may go while the call is under way.
QCoro::Task<void> sendScrobble(std::shared_ptr<MusicServerClient> client, QString songId, qint64 timeMs)
{
    try {
        co_await client->scrobble(songId, true, timeMs);
    } catch (...) {
        // The exception ends here: a missed scrobble leaves a log line and no toast, and the task
        // itself completes normally.
        logError(u"scrobble error: "_s + taskFailureText(std::current_exception()));
    }
}

QCoro::Task<void> changeFavourite(LibraryRepository* repository, bool makeFavourite, QStringList songIds)
{
    co_await repository->toggleFavourite(makeFavourite, std::move(songIds));
}

// The toasts of the shell as prompts; the actions ask no questions through them.
class ToastPrompts final : public UserPrompts
{
public:
    // A null Toasts is accepted; the toast methods below then do nothing.
    explicit ToastPrompts(Toasts* toasts)
        : m_toasts(toasts)
    {
    }
    void showTextToast(const QString& text) override
    {
        if (m_toasts)
            m_toasts->showTextToast(text);
    }
    void showSuccessToast(const QString& text) override
    {
        if (m_toasts)
            m_toasts->showSuccessToast(text);
    }
    void showFailureToast(const QString& text) override
    {
        if (m_toasts)
            m_toasts->showFailureToast(text);
    }
    void showLoading() override
    {
        if (m_toasts)
            m_toasts->showLoading();
    }
    void showProgress(const QString& message, double progress) override
    {
        if (m_toasts)
            m_toasts->showLoadingWith(message, progress);
    }
    void dismissLoading() override
    {
        if (m_toasts)
            m_toasts->dismissLoading();
    }
    // The four questions answer at once without showing anything. A caller gets the same answer as
    // from a user who declined: no value, or false from confirm.
    QCoro::Task<std::optional<QVariant>> showPanel(QString, QVariantMap, bool) override { co_return std::nullopt; }
    QCoro::Task<bool> confirm(QString) override { co_return false; }
    QCoro::Task<std::optional<QString>> askText(QString, QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseFile(QString, bool, QString) override { co_return std::nullopt; }

private:
    // Turns null when the Toasts object is destroyed. A coroutine that still holds these prompts
    // can therefore go on calling them after the shell's toasts have gone.
    QPointer<Toasts> m_toasts;
};

} // namespace

// Rethrows the error to find out its type. For an HttpError the order of the tests matters: not
// found comes first, then the kind the server itself reported in info(), and only without that the
// transport's kind. Any other exception gets its text from describeError.
QString serverCallFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& failure) {
        if (failure.is(MSExceptionType::notFound))
            return QCoreApplication::translate("SongActions", "Request resource not found");
        if (failure.info())
            return errorKindText(failure.info()->type);
        switch (failure.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
            return QCoreApplication::translate("SongActions", "Request timed out");
        case HttpErrorKind::badCertificate:
            return QCoreApplication::translate("SongActions", "Certificate error");
        // The status is added only when there is one: 503 gives "Server error (503)", 0 gives
        // plain "Server error".
        case HttpErrorKind::badResponse:
            return QCoreApplication::translate("SongActions", "Server error")
                + (failure.statusCode() > 0 ? u" ("_s + QString::number(failure.statusCode()) + u")"_s : QString());
        case HttpErrorKind::cancel:
            return QCoreApplication::translate("SongActions", "Request cancelled");
        case HttpErrorKind::connectionError:
            return QCoreApplication::translate("SongActions", "Network connection failed");
        // Leaves the switch for the "Unknown Error" text below it.
        case HttpErrorKind::unknown:
            break;
        }
        return QCoreApplication::translate("SongActions", "Unknown Error");
    } catch (...) {
        return describeError(error);
    }
}

// Both functions are taken by value and so live in this coroutine's frame. That matters when the
// action is a coroutine lambda: its body reads the captures from the closure object, which must
// exist until the awaited call has ended.
QCoro::Task<bool> runServerCall(
    std::function<QCoro::Task<void>()> action, std::function<void(const QString&)> showFailureToast)
{
    std::exception_ptr failure;
    try {
        // Inside the try as well, since an action may throw before it returns a task.
        QCoro::Task<void> call = action();
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    logError(u"服务器请求失败："_s + describeError(failure));
    // The callback may be empty; the failure is then only logged and answered false.
    if (showFailureToast)
        showFailureToast(serverCallFailureText(failure));
    co_return false;
}

// Works in two stages with different weight. Until the server has taken the rating, any obstacle
// answers accepted = false. After that the answer stays accepted = true, and a missing library or
// a failed reload only leaves the song empty.
QCoro::Task<RatingSaveResult> saveSongRating(SongRatingContext context, QString songId, int rating)
{
    const std::shared_ptr<MusicServerClient> client = context.server.client();
    // This refusal shows no toast and logs nothing; the caller learns of it only from accepted
    // being false.
    if (!context.connectivity.networkUsable() || !client)
        co_return RatingSaveResult {};

    ItemTarget target;
    target.id = songId;
    // Captures copies, among them the shared client, so the call does not depend on the server
    // staying the current one.
    std::function<QCoro::Task<void>()> rate
        = [client, rating, target]() -> QCoro::Task<void> { co_await client->rateItem(rating, target); };
    // A plain pointer: the caller must keep the prompts alive until this coroutine has ended, as
    // saveRating does.
    UserPrompts* prompts = &context.prompts;
    std::function<void(const QString&)> failed = [prompts](const QString& text) { prompts->showFailureToast(text); };
    const bool sent = co_await runServerCall(std::move(rate), std::move(failed));
    if (!sent)
        co_return RatingSaveResult {};

    RatingSaveResult result;
    result.accepted = true;
    LibraryRepository* repository = context.library.repository();
    if (!repository)
        co_return result;
    try {
        result.song = co_await repository->fetchSongDetail(*client, songId, true);
    } catch (...) {
        // Logged without a toast, because the rating itself has been saved.
        logError(u"刷新歌曲失败："_s + taskFailureText(std::current_exception()));
    }
    if (result.song) {
        SongUpdatedEvent event;
        // The event gets its own copy, since result.song is still returned to the caller.
        event.song = std::make_shared<LibrarySong>(*result.song);
        context.bus.fire(std::move(event));
    }
    co_return result;
}

// The services are kept as references and must outlive this object. The views are kept as
// QPointers, which turn null when their object is destroyed, so each use tests them first.
// m_prompts is set even when there are no toasts and needs no test.
ServiceSongActions::ServiceSongActions(Services services, Views views, QObject* parent)
    : SongActions(parent)
    , m_services(services)
    , m_toasts(views.toasts)
    , m_panels(views.panels)
    , m_router(views.router)
    , m_nowPlayingOpen(views.nowPlayingOpen)
    , m_theme(views.theme)
    , m_covers(views.covers)
    , m_prompts(std::make_shared<ToastPrompts>(views.toasts))
{
}

ServiceSongActions::~ServiceSongActions() = default;

std::optional<MusicServerType> ServiceSongActions::currentServerType() const
{
    const auto server = m_services.server.server();
    return server ? std::optional<MusicServerType>(server->serverType) : std::nullopt;
}

// Gives out a plain pointer, null without a client, that does not keep the client alive. Code that
// waits on a call holds the shared pointer instead, as scrobble does.
MusicServerClient* ServiceSongActions::currentClient() const
{
    return m_services.server.client().get();
}

std::optional<QString> ServiceSongActions::currentEntryId() const
{
    const std::optional<int> position = m_services.playback.queuePosition();
    if (!position)
        return std::nullopt;
    const QList<AudioInfo> songs = m_services.playback.queueSongs();
    // Position and songs come from two separate calls, so the position is checked against the
    // list: position 3 with 3 songs answers none.
    if (*position < 0 || *position >= songs.size())
        return std::nullopt;
    return songs.at(*position).id;
}

QList<AudioInfo> ServiceSongActions::queueSongs() const
{
    return m_services.playback.queueSongs();
}

std::optional<int> ServiceSongActions::queuePosition() const
{
    return m_services.playback.queuePosition();
}

// The position is passed on as it is, with no range check here.
void ServiceSongActions::removeFromQueue(int position)
{
    m_services.playback.removeFromQueue(position);
}

void ServiceSongActions::insertIntoQueue(int position, AudioInfo entry)
{
    if (m_services.playback.hasQueue())
        m_services.playback.insertIntoQueue(position, std::move(entry));
}

// Without a library this completes normally, so the caller cannot tell from the end of the task
// that something was written.
QCoro::Task<void> ServiceSongActions::saveLocalSongInfo(LocalSongInfo info)
{
    LibraryRepository* repository = m_services.library.repository();
    if (!repository)
        co_return;
    co_await repository->saveLocalSongInfo(std::move(info));
}

QCoro::Task<void> ServiceSongActions::updateSongRow(LibrarySong song)
{
    LibraryRepository* repository = m_services.library.repository();
    if (!repository)
        co_return;
    // The repository saves lists, so the single song is wrapped in a list of one.
    QList<LibrarySong> songs { std::move(song) };
    co_await repository->saveSongs(std::move(songs));
}

QCoro::Task<RatingSaveResult> ServiceSongActions::saveRating(QString songId, int rating)
{
    // Held here: the toasts' prompts stay while the call runs, even when the actions go.
    const std::shared_ptr<UserPrompts> prompts = m_prompts;
    const SongRatingContext context { m_services.connectivity, m_services.server, m_services.library, m_services.bus,
        *prompts };
    // Awaited here rather than returned as a bare task: the context refers to `prompts`, which
    // lives in this coroutine's frame and must stay until the save is done.
    co_return co_await saveSongRating(context, std::move(songId), rating);
}

// Returns before the change has been made. The task is bound to no object, so it is not tied to
// the life of these actions.
void ServiceSongActions::toggleFavourite(bool makeFavourite, QStringList songIds)
{
    LibraryRepository* repository = m_services.library.repository();
    if (!repository)
        return;
    startTask(nullptr, changeFavourite(repository, makeFavourite, std::move(songIds)));
}

void ServiceSongActions::scrobble(QString songId, qint64 timeMs)
{
    std::shared_ptr<MusicServerClient> client = m_services.server.client();
    if (!client)
        return;
    // The shared client moves into the task, so the call can finish after another server has
    // become the current one.
    startTask(nullptr, sendScrobble(std::move(client), std::move(songId), timeMs));
}

bool ServiceSongActions::sleepTimerRunning() const
{
    return m_services.sleepTimer.isRunning();
}

std::optional<QString> ServiceSongActions::sleepTimerRemainingClock() const
{
    return m_services.sleepTimer.remainingClock();
}

void ServiceSongActions::cancelSleepTimer()
{
    m_services.sleepTimer.cancelSleepTimer();
}

// Answers no value when there is no panel host or no such view, without opening anything.
QCoro::Task<std::optional<QVariant>> ServiceSongActions::showPanel(QString view, QVariantMap properties, bool asDialog)
{
    if (!m_panels)
        co_return std::nullopt;
    // The same resource is named in two ways: QFile needs the path that starts with ":/", while
    // the QML engine needs the "qrc:/" URL built from it below. A view "Info" is looked up as a
    // file ending in "/Info.qml".
    const QString file = u":/Tolvane/"_s + view + u".qml"_s;
    if (view.isEmpty() || !QFile::exists(file)) {
        logWarning(u"面板尚未提供："_s + view);
        co_return std::nullopt;
    }
    OverlayPanelViewModel::Content content;
    content.url = QUrl(u"qrc"_s + file);
    content.properties = std::move(properties);
    co_return co_await m_panels->showPanel(std::move(content), asDialog);
}

QCoro::Task<void> ServiceSongActions::hidePanel(std::optional<QVariant> result)
{
    if (!m_panels)
        co_return;
    co_await m_panels->hidePanel(std::move(result));
}

void ServiceSongActions::showSuccessToast(const QString& text)
{
    if (m_toasts)
        m_toasts->showSuccessToast(text);
}

// Only sets the shared open flag to false; the panel itself is not touched here.
void ServiceSongActions::closeNowPlayingPanel()
{
    if (m_nowPlayingOpen)
        m_nowPlayingOpen->setValue(false);
}

void ServiceSongActions::pushRoute(const QString& location)
{
    if (m_router)
        m_router->push(location);
}

// The id is copied into the coroutine, so the caller's string may go at once. A failed artist
// request is rethrown by openArtistPage and ends up in this task, with the text as its message.
void ServiceSongActions::openArtistOfSong(const QString& songId)
{
    startTask(this, openArtistPage(songId), u"打开歌手页面失败："_s);
}

QCoro::Task<void> ServiceSongActions::openArtistPage(QString songId)
{
    // Lets the code after a wait find out whether this object was destroyed meanwhile; the locals
    // stay valid in the frame either way.
    QPointer<ServiceSongActions> self(this);
    // Without an id it is the song that plays now.
    if (songId.isEmpty()) {
        const QList<AudioInfo> songs = m_services.playback.queueSongs();
        const std::optional<int> at = m_services.playback.queuePosition();
        // Takes itemId, the id used with the server, and not the row id that currentEntryId
        // answers. An invalid position leaves the id empty, which the check below turns into a
        // warning.
        if (at && *at >= 0 && *at < songs.size())
            songId = songs.at(*at).itemId;
    }
    std::shared_ptr<MusicServerClient> client = m_services.server.client();
    LibraryRepository* library = m_services.library.repository();
    if (songId.isEmpty() || !client || !library) {
        logWarning(u"当前歌曲不存在，禁止跳转歌手页面"_s);
        co_return;
    }
    const std::optional<LibrarySong> song = co_await library->findSongByItemId(client->server().id, songId);
    if (!song) {
        logWarning(u"找不到当前歌曲，禁止跳转歌手页面"_s);
        co_return;
    }
    QString artistId;
    std::optional<QString> artistName;
    // Names and ids are separate lists that may differ in length. value(0) gives an empty id where
    // first() would be invalid, so album artist "A" without ids is requested by name alone. With
    // no artists at all, both id and name stay unset and the request is still made.
    if (!song->albumArtists.isEmpty()) {
        artistId = song->albumArtistIds.value(0);
        artistName = song->albumArtists.first();
    } else if (!song->artists.isEmpty()) {
        artistId = song->artistIds.value(0);
        artistName = song->artists.first();
    }
    // Needed before m_prompts is read, because the library lookup was a wait.
    if (!self)
        co_return;
    // The toast is the shell's: it goes when the answer comes, also when this sheet has gone by then.
    const std::shared_ptr<UserPrompts> prompts = m_prompts;
    prompts->showLoading();
    std::optional<LibraryArtist> artist;
    // The exception is held back so that the loading toast is dismissed on success and failure
    // alike, and is rethrown only afterwards.
    std::exception_ptr failure;
    try {
        artist = co_await library->fetchArtistDetail(*client, artistId, artistName);
    } catch (...) {
        failure = std::current_exception();
    }
    prompts->dismissLoading();
    if (failure)
        std::rethrow_exception(failure);
    if (!self)
        co_return;
    // The request ended without an error but found no artist: the user gets a toast, and the
    // now-playing panel stays open.
    if (!artist) {
        m_prompts->showFailureToast(QCoreApplication::translate("SongActions", "Failed to get artist info"));
        co_return;
    }
    // The artist's name is filled in before the cover request and the page address use it. Artists
    // "A" and "B" give "A/B".
    if (artist->name.isEmpty())
        artist->name = song->albumArtists.isEmpty() ? song->artists.join(u'/') : song->albumArtists.join(u'/');
    CoverColorScheme scheme;
    // Read before the next wait. The colour step below uses this copy, as m_theme may be gone with
    // the object by then.
    scheme.isDark = m_theme && m_theme->isDark();
    CoverRequest request;
    request.type = CoverType::artist;
    request.id = artist->itemId;
    request.coverArtId = artist->artistImageUrl;
    request.artist = artist->name;
    const CoverLookupFunction lookup = m_covers ? m_covers->lookup() : CoverLookupFunction();
    CoverResult cover;
    // The cover is optional. Without a lookup, a file or usable colours, the scheme keeps its
    // default colours and the page opens all the same.
    if (lookup)
        cover = co_await lookup(std::move(request));
    if (cover.file) {
        const QImage image(*cover.file);
        const std::optional<CoverColors> colors = co_await coverColorsOfImage(image, scheme.isDark);
        if (colors) {
            scheme.backgroundColor = colors->backgroundColor;
            scheme.titleColor = colors->titleColor;
            scheme.primaryColor = colors->primaryColor;
        }
    }
    // pushRoute and closeNowPlayingPanel use members, so the object is checked once more after the
    // cover waits.
    if (!self)
        co_return;
    pushRoute(artistInfoLocation(*artist, scheme));
    closeNowPlayingPanel();
}

// Wall-clock time in milliseconds since 1970 UTC; it can jump when the system clock is set.
qint64 ServiceSongActions::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}
