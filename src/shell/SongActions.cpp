#include "shell/SongActions.h"

#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/repository/LibraryRepository.h"
#include "model/ServerConfig.h"
#include "playback/PlayerGlobals.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> sendScrobble(std::shared_ptr<MusicServerClient> client, QString songId, qint64 timeMs)
{
    try {
        co_await client->scrobble(songId, true, timeMs);
    } catch (...) {
        logError(u"scrobble error: "_s + taskFailureText(std::current_exception()));
    }
}

QCoro::Task<void> changeFavourite(LibraryRepository* repository, bool makeFavourite, QStringList songIds)
{
    co_await repository->toggleFavourite(makeFavourite, std::move(songIds));
}

} // namespace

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
        case HttpErrorKind::badResponse:
            return QCoreApplication::translate("SongActions", "Server error")
                + (failure.statusCode() > 0 ? u" ("_s + QString::number(failure.statusCode()) + u")"_s : QString());
        case HttpErrorKind::cancel:
            return QCoreApplication::translate("SongActions", "Request cancelled");
        case HttpErrorKind::connectionError:
            return QCoreApplication::translate("SongActions", "Network connection failed");
        case HttpErrorKind::unknown:
            break;
        }
        return QCoreApplication::translate("SongActions", "Unknown Error");
    } catch (...) {
        return describeError(error);
    }
}

QCoro::Task<bool> runServerCall(
    std::function<QCoro::Task<void>()> action, std::function<void(const QString&)> showFailureToast)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<void> call = action();
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    logError(u"服务器请求失败："_s + describeError(failure));
    if (showFailureToast)
        showFailureToast(serverCallFailureText(failure));
    co_return false;
}

QCoro::Task<RatingSaveResult> saveSongRating(SongRatingContext context, QString songId, int rating)
{
    const bool usable = context.networkUsable && context.networkUsable();
    MusicServerClient* client = context.currentClient ? context.currentClient() : nullptr;
    if (!usable || !client)
        co_return RatingSaveResult {};

    ItemTarget target;
    target.id = songId;
    std::function<QCoro::Task<void>()> rate
        = [client, rating, target]() -> QCoro::Task<void> { co_await client->rateItem(rating, target); };
    const bool sent = co_await runServerCall(std::move(rate), context.showFailureToast);
    if (!sent)
        co_return RatingSaveResult {};

    RatingSaveResult result;
    result.accepted = true;
    if (!context.repository)
        co_return result;
    try {
        result.song = co_await context.repository->fetchSongDetail(*client, songId, true);
    } catch (...) {
        logError(u"刷新歌曲失败："_s + taskFailureText(std::current_exception()));
    }
    if (result.song && context.bus) {
        SongUpdatedEvent event;
        event.song = std::make_shared<LibrarySong>(*result.song);
        context.bus->fire(std::move(event));
    }
    co_return result;
}

ServiceSongActions::ServiceSongActions(EventBus& bus, Toasts* toasts, OverlayPanelViewModel* panels, Router* router,
    FlagNotifier* nowPlayingOpen, Sources sources, QObject* parent)
    : SongActions(parent)
    , m_bus(bus)
    , m_toasts(toasts)
    , m_panels(panels)
    , m_router(router)
    , m_nowPlayingOpen(nowPlayingOpen)
    , m_sources(std::move(sources))
{
}

std::optional<MusicServerType> ServiceSongActions::currentServerType() const
{
    const auto server = m_sources.currentServer ? m_sources.currentServer() : nullptr;
    return server ? std::optional<MusicServerType>(server->serverType) : std::nullopt;
}

MusicServerClient* ServiceSongActions::currentClient() const
{
    const auto server = m_sources.currentServer ? m_sources.currentServer() : nullptr;
    return server ? server->client().get() : nullptr;
}

std::optional<QString> ServiceSongActions::currentEntryId() const
{
    PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr;
    if (!player)
        return std::nullopt;
    const auto& queue = player->queueController().queue();
    if (!queue || !queue->currentIndex)
        return std::nullopt;
    const QList<AudioInfo> songs = player->queueController().currentQueueSongs();
    const int position = *queue->currentIndex;
    if (position < 0 || position >= songs.size())
        return std::nullopt;
    return songs.at(position).id;
}

QList<AudioInfo> ServiceSongActions::queueSongs() const
{
    PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr;
    return player ? player->queueController().currentQueueSongs() : QList<AudioInfo> {};
}

std::optional<int> ServiceSongActions::queuePosition() const
{
    PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr;
    if (!player || !player->queueController().queue())
        return std::nullopt;
    return player->queueController().queue()->currentIndex;
}

void ServiceSongActions::removeFromQueue(int position)
{
    if (PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr)
        player->queueController().removeFromQueue(position);
}

void ServiceSongActions::insertIntoQueue(int position, AudioInfo entry)
{
    PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr;
    if (player && player->queueController().queue())
        player->queueController().insertIntoQueue(position, std::move(entry));
}

QCoro::Task<void> ServiceSongActions::saveLocalSongInfo(LocalSongInfo info)
{
    LibraryRepository* repository = m_sources.repository ? m_sources.repository() : nullptr;
    if (!repository)
        co_return;
    co_await repository->saveLocalSongInfo(std::move(info));
}

QCoro::Task<void> ServiceSongActions::updateSongRow(LibrarySong song)
{
    LibraryRepository* repository = m_sources.repository ? m_sources.repository() : nullptr;
    if (!repository)
        co_return;
    QList<LibrarySong> songs { std::move(song) };
    co_await repository->saveSongs(std::move(songs));
}

QCoro::Task<RatingSaveResult> ServiceSongActions::saveRating(QString songId, int rating)
{
    SongRatingContext context;
    context.networkUsable = m_sources.networkUsable;
    context.currentClient = [this] { return currentClient(); };
    context.repository = m_sources.repository ? m_sources.repository() : nullptr;
    context.bus = &m_bus;
    QPointer<Toasts> toasts = m_toasts;
    context.showFailureToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showFailureToast(text);
    };
    co_return co_await saveSongRating(std::move(context), std::move(songId), rating);
}

void ServiceSongActions::toggleFavourite(bool makeFavourite, QStringList songIds)
{
    LibraryRepository* repository = m_sources.repository ? m_sources.repository() : nullptr;
    if (!repository)
        return;
    startTask(nullptr, changeFavourite(repository, makeFavourite, std::move(songIds)));
}

void ServiceSongActions::scrobble(QString songId, qint64 timeMs)
{
    const auto server = m_sources.currentServer ? m_sources.currentServer() : nullptr;
    std::shared_ptr<MusicServerClient> client = server ? server->client() : nullptr;
    if (!client)
        return;
    startTask(nullptr, sendScrobble(std::move(client), std::move(songId), timeMs));
}

bool ServiceSongActions::sleepTimerRunning() const
{
    PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr;
    return player && player->sleepTimer().isRunning();
}

std::optional<QString> ServiceSongActions::sleepTimerRemainingClock() const
{
    PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr;
    return player ? player->sleepTimer().sleepTimerRemainingClock() : std::nullopt;
}

void ServiceSongActions::cancelSleepTimer()
{
    if (PlayerGlobals* player = m_sources.player ? m_sources.player() : nullptr)
        player->sleepTimer().cancelSleepTimer();
}

QCoro::Task<std::optional<QVariant>> ServiceSongActions::showPanel(QString view, QVariantMap properties, bool asDialog)
{
    if (!m_panels)
        co_return std::nullopt;
    if (m_sources.viewExists && !m_sources.viewExists(view)) {
        logWarning(u"面板尚未提供："_s + view);
        co_return std::nullopt;
    }
    OverlayPanelViewModel::Content content;
    content.url = QUrl(u"qrc:/Tolvane/"_s + view + u".qml"_s);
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

void ServiceSongActions::openArtistOfSong(const QString& songId)
{
    if (m_sources.openArtistOfSong)
        m_sources.openArtistOfSong(songId);
    else
        logWarning(u"歌手页面尚未提供"_s);
}

qint64 ServiceSongActions::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}
