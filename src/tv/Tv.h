#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class EventBus;
class OverlayPanelViewModel;
class QJSEngine;
class QQmlEngine;
class Scheduler;
class Toasts;

// What the TV screens need of the rest of the program; the composition root
// fills it, a test fills it with fakes. Every part may be empty.
struct TvSources
{
    EventBus* bus = nullptr;
    OverlayPanelViewModel* overlay = nullptr;
    Toasts* toasts = nullptr;
    Scheduler* scheduler = nullptr;
    // Pauses the current player, when there is one, and resolves once it has.
    std::function<QCoro::Task<void>()> pausePlayer;
    // Saves the play queue now (the order, the position) and resolves once it is written.
    std::function<QCoro::Task<void>()> saveQueue;
    // Resolves once the library file has every write handed to it.
    std::function<QCoro::Task<void>()> saveLibrary;
    // Sends the program to the background; whether anything took it is not asked.
    std::function<void()> moveToBackground;
    // Ends the program with the code.
    std::function<void(int)> exit;
    // The current server tells no creation time of its playlists.
    std::function<bool()> playlistsUndated;
    // `suggestionListId` of the data fetch settings.
    std::function<QString()> suggestionListId;
    std::function<QDateTime()> clock;
};

// The TV screens' side of the window. QML reaches it as the singleton `Tv`.
class Tv : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool exiting READ exiting NOTIFY exitingChanged)
public:
    // The exit's loading toast stays at least this long.
    static constexpr int exitDelayMs = 1300;

    explicit Tv(TvSources sources, QObject* parent = nullptr);
    ~Tv() override;

    // Makes this the `Tv` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The installed one, or one without sources.
    static Tv* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    const TvSources& sources() const { return m_sources; }
    bool exiting() const { return m_exiting; }

    // The exit dialog's Exit: pauses, saves the queue, the settings and the
    // library file, then ends with code 0. Once; a second call does nothing.
    QCoro::Task<void> exitApp();
    Q_INVOKABLE void exitApplication();
    Q_INVOKABLE void moveToBackground();

Q_SIGNALS:
    void exitingChanged();

private:
    TvSources m_sources;
    bool m_exiting = false;
};
