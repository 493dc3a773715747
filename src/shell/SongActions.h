#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "playback/AudioInfo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class EventBus;
class FlagNotifier;
class LibraryRepository;
class MusicServerClient;
class OverlayPanelViewModel;
class PlayerGlobals;
class Router;
class ServerConfig;
class Toasts;

// The failure toast's text for a failed server call: "Request resource not
// found" for an item the server does not know, else the text of the error's
// kind. Never the transport's own message, which may quote a URL.
QString serverCallFailureText(std::exception_ptr error);

// Awaits the server call. A failure is logged (redacted), shown as a failure
// toast and answered false; a completed call answers true.
QCoro::Task<bool> runServerCall(
    std::function<QCoro::Task<void>()> action, std::function<void(const QString&)> showFailureToast);

// What a rating save came to: whether the server took the rating, and the song
// as the server describes it afterwards (none when the reload found nothing).
struct RatingSaveResult
{
    bool accepted = false;
    std::optional<LibrarySong> song;
};

// What the rating save needs; empty members read as offline, no server.
struct SongRatingContext
{
    std::function<bool()> networkUsable;
    std::function<MusicServerClient*()> currentClient;
    LibraryRepository* repository = nullptr;
    EventBus* bus = nullptr;
    std::function<void(const QString&)> showFailureToast;
};

// Sends the rating (on the server's scale) of the song with that server id.
// Offline or without a server it is refused at once. A refused call shows the
// failure toast ("Request resource not found" when the server does not know the
// song). A taken rating reloads the song from the server, stores it and
// announces it with SongUpdatedEvent.
QCoro::Task<RatingSaveResult> saveSongRating(SongRatingContext context, QString songId, int rating);

// Everything the song action sheet does to the library, the queue, the panels
// and the pages. One lives with the shell; tests hand the sheet a fake.
class SongActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application shell")
public:
    using QObject::QObject;

    virtual EventBus& eventBus() = 0;
    // The current server's kind; none without a current server.
    virtual std::optional<MusicServerType> currentServerType() const = 0;
    virtual MusicServerClient* currentClient() const = 0;

    // The row id of the current queue entry, none without one.
    virtual std::optional<QString> currentEntryId() const = 0;
    // The queue's entries in play order.
    virtual QList<AudioInfo> queueSongs() const = 0;
    // The current play position; none without a queue or a current entry.
    virtual std::optional<int> queuePosition() const = 0;
    virtual void removeFromQueue(int position) = 0;
    // Does nothing without a queue.
    virtual void insertIntoQueue(int position, AudioInfo entry) = 0;

    virtual QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) = 0;
    // Writes the song's row back (play count, last play time).
    virtual QCoro::Task<void> updateSongRow(LibrarySong song) = 0;
    virtual QCoro::Task<RatingSaveResult> saveRating(QString songId, int rating) = 0;
    // Starts the favourite change; its failures are reported by the library.
    virtual void toggleFavourite(bool makeFavourite, QStringList songIds) = 0;
    // Tells the server the song was played; not awaited, failures only logged.
    virtual void scrobble(QString songId, qint64 timeMs) = 0;

    virtual bool sleepTimerRunning() const = 0;
    virtual std::optional<QString> sleepTimerRemainingClock() const = 0;
    virtual void cancelSleepTimer() = 0;

    // A panel by the name of its view, with its properties.
    virtual QCoro::Task<std::optional<QVariant>> showPanel(QString view, QVariantMap properties, bool asDialog) = 0;
    virtual QCoro::Task<void> hidePanel(std::optional<QVariant> result) = 0;
    virtual void showSuccessToast(const QString& text) = 0;
    virtual void closeNowPlayingPanel() = 0;
    virtual void pushRoute(const QString& location) = 0;
    virtual void openArtistOfSong(const QString& songId) = 0;
    virtual qint64 nowMs() const = 0;
};

// The song actions of the running program.
class ServiceSongActions : public SongActions
{
    Q_OBJECT
public:
    // What the shell hands in from the rest of the program; empty members read
    // as no library, no queue, no server.
    struct Sources
    {
        std::function<LibraryRepository*()> repository;
        std::function<bool()> networkUsable;
        std::function<std::shared_ptr<ServerConfig>()> currentServer;
        std::function<PlayerGlobals*()> player;
        // Finds the song's artist and opens its page.
        std::function<void(const QString& songId)> openArtistOfSong;
        // Whether a panel view exists; a missing one is logged and not shown.
        std::function<bool(const QString& view)> viewExists;
    };

    ServiceSongActions(EventBus& bus, Toasts* toasts, OverlayPanelViewModel* panels, Router* router,
        FlagNotifier* nowPlayingOpen, Sources sources, QObject* parent = nullptr);

    EventBus& eventBus() override { return m_bus; }
    std::optional<MusicServerType> currentServerType() const override;
    MusicServerClient* currentClient() const override;
    std::optional<QString> currentEntryId() const override;
    QList<AudioInfo> queueSongs() const override;
    std::optional<int> queuePosition() const override;
    void removeFromQueue(int position) override;
    void insertIntoQueue(int position, AudioInfo entry) override;
    QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) override;
    QCoro::Task<void> updateSongRow(LibrarySong song) override;
    QCoro::Task<RatingSaveResult> saveRating(QString songId, int rating) override;
    void toggleFavourite(bool makeFavourite, QStringList songIds) override;
    void scrobble(QString songId, qint64 timeMs) override;
    bool sleepTimerRunning() const override;
    std::optional<QString> sleepTimerRemainingClock() const override;
    void cancelSleepTimer() override;
    QCoro::Task<std::optional<QVariant>> showPanel(QString view, QVariantMap properties, bool asDialog) override;
    QCoro::Task<void> hidePanel(std::optional<QVariant> result) override;
    void showSuccessToast(const QString& text) override;
    void closeNowPlayingPanel() override;
    void pushRoute(const QString& location) override;
    void openArtistOfSong(const QString& songId) override;
    qint64 nowMs() const override;

private:
    EventBus& m_bus;
    QPointer<Toasts> m_toasts;
    QPointer<OverlayPanelViewModel> m_panels;
    QPointer<Router> m_router;
    QPointer<FlagNotifier> m_nowPlayingOpen;
    Sources m_sources;
};
