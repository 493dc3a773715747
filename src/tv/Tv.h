#pragma once

#include "servers/CurrentServer.h"
#include "tv/TvExitSteps.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class EventBus;
class OverlayPanelViewModel;
class QJSEngine;
class QQmlEngine;
class Scheduler;
class Toasts;

// What the TV screens need of the rest of the program; the composition root
// fills it, a test fills it with fakes. Every pointer may be null.
struct TvSources
{
    TvSources() = default;
    TvSources(CurrentServer& server, TvExitSteps& exitSteps)
        : server(server)
        , exitSteps(exitSteps)
    {
    }

    // Whether its kind dates its playlists.
    CurrentServer& server = CurrentServer::none();
    TvExitSteps& exitSteps = TvExitSteps::none();
    EventBus* bus = nullptr;
    OverlayPanelViewModel* overlay = nullptr;
    Toasts* toasts = nullptr;
    Scheduler* scheduler = nullptr;
    // The daily list's id of the data fetch settings.
    AppSettings* settings = nullptr;
    // What a playlist's age is told from; none: the system clock. A test sets it.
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
