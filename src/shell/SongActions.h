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
#include <memory>
#include <optional>

class Connectivity;
class CoverService;
class CurrentLibrary;
class CurrentServer;
class EventBus;
class FlagNotifier;
class MusicServerClient;
class OverlayPanelViewModel;
class PlaybackControl;
class Router;
class SleepTimerControl;
class Theme;
class Toasts;
class UserPrompts;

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

// What the rating save reaches: the server it rates on, the library the song
// is stored in again, the bus it is announced on and the failure toast.
struct SongRatingContext
{
    Connectivity& connectivity;
    CurrentServer& server;
    CurrentLibrary& library;
    EventBus& bus;
    UserPrompts& prompts;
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
    // What the actions reach of the rest of the program. Each one must be
    // given; the `none()` of its interface stands for a part that is missing.
    struct Services
    {
        EventBus& bus;
        CurrentServer& server;
        CurrentLibrary& library;
        Connectivity& connectivity;
        // The sheet's queue entries ("Play Next", the current-entry marks).
        PlaybackControl& playback;
        SleepTimerControl& sleepTimer;
    };
    // The shell's own parts the actions show in; each may be null (no window,
    // a test), and what needs it then does nothing.
    struct Views
    {
        Toasts* toasts = nullptr;
        OverlayPanelViewModel* panels = nullptr;
        Router* router = nullptr;
        FlagNotifier* nowPlayingOpen = nullptr;
        // The artist page takes its colours from the artist's picture on this theme.
        Theme* theme = nullptr;
        CoverService* covers = nullptr;
    };

    ServiceSongActions(Services services, Views views, QObject* parent = nullptr);
    ~ServiceSongActions() override;

    EventBus& eventBus() override { return m_services.bus; }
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
    // The artist of a song (its first album artist, else its first artist),
    // asked of the server, opened with the colours of its picture.
    QCoro::Task<void> openArtistPage(QString songId);

    Services m_services;
    QPointer<Toasts> m_toasts;
    QPointer<OverlayPanelViewModel> m_panels;
    QPointer<Router> m_router;
    QPointer<FlagNotifier> m_nowPlayingOpen;
    QPointer<Theme> m_theme;
    QPointer<CoverService> m_covers;
    // The failure toasts of the server calls, on the shell's toasts.
    std::shared_ptr<UserPrompts> m_prompts;
};
