#pragma once

#include "core/AppFolders.h"
#include "core/Events.h"
#include "core/Redact.h"
#include "core/ThemeSelection.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class AppServices;
class QQmlApplicationEngine;

// What the music-service step installs on the music service it starts.
struct MusicServiceHooks
{
    // Shows the re-login toast and logs that the token expired.
    std::function<void()> tokenExpired;
    // Publishes a host-line change of a client on the bus.
    std::function<void(const LineChangedEvent&)> lineChanged;
};

// The start-up steps that belong to other subsystems. Each default does
// nothing; the subsystem that owns a step overrides it. The sequence, its
// order, its guards and its log lines stay in initGlobals.
class StartupSteps
{
public:
    virtual ~StartupSteps();

    // Before logging exists; these must not log.
    virtual void initWindowManager();
    virtual void registerRelativeTimeTexts();
    virtual void openPreferences();
    // The developer option "debugMode" as stored when the process starts.
    virtual bool debugModeAtStart();

    virtual QCoro::Task<void> loadAllSettings();
    // Sets the registry's save callback, creates the music service, applies the
    // server registry, installs the hooks and hands the service to `services`.
    virtual QCoro::Task<void> startMusicService(AppServices& services, MusicServiceHooks hooks);
    virtual QCoro::Task<void> openLibraryDatabase(AppServices& services);
    virtual QCoro::Task<void> restoreWindow();
    virtual void subscribeConnectivity(AppServices& services);
    virtual void setUpStatusBar(AppServices& services);
    // "tvMode" of the personalization settings.
    virtual bool tvModeSetting();
    virtual void configureHttpClient();
    virtual void subscribeDesktopLyricBridge(AppServices& services);
    virtual QCoro::Task<void> prepareFolders();
    // The slow checks of what the folder step made (the cache limit with the
    // storage statistics, the repair of stored paths, the scrub of stored
    // download addresses); the first frame needs none of them.
    virtual QCoro::Task<void> checkFolders();

    // "primaryColor" of the theme settings, when one is stored.
    virtual std::optional<quint32> storedPrimaryColor();
    virtual ThemeMode themeModeFromSettings();

    virtual void showWarningToast(const QString& text);

    // Sets up what the root window draws with on its engine, right before it loads.
    virtual void prepareAppRoot(QQmlApplicationEngine& engine, ThemeSelectionHolder* themeSelection);
};

// Whether the device is a TV; on desktops never.
QCoro::Task<bool> isTvModeDevice();

// Checks once per process that the audio engine's library loads and an engine
// can be created; call after the application object exists. Answers the
// engine's error text on failure.
std::optional<QString> initAudioEngine();

// The argument that makes the program only run the check of initAudioEngine
// and end (runAudioEngineCheck).
inline constexpr char audioEngineCheckFlag[] = "--check-audio-engine";
// The check alone: ends with 0 when the engine can be made, else with 1 and
// the engine's error text on standard output. With 0 it also tries the audio
// outputs and prints the one that opens after audioOutputAnswer.
int runAudioEngineCheck();
inline constexpr char audioOutputAnswer[] = "audio output: ";

// The same check in a process of its own: this program started with
// audioEngineCheckFlag. The engine's libraries, some 40 MiB, then stay out of
// this process until something plays. Should that process not start or end
// without an answer, the check runs here on a worker instead. `done` gets the
// result on `context`'s thread, and not at all when `context` is gone by then;
// `outputFound` then gets the audio output that process found, if it found one.
void checkAudioEngineInBackground(QObject* context, std::function<void(const std::optional<QString>&)> done,
    std::function<void(const QString&)> outputFound = {});
// The engine's error as printed to the console: framed by two lines of 80 "-".
QString framedConsoleMessage(const QString& text);

// The global initialisation. Every step has its own guard: a failing step is
// logged and the later steps still run.
QCoro::Task<void> initGlobals(AppServices& services, StartupSteps& steps);

// The part of the start the first frame does not wait for, guarded and logged
// like a step of the global initialisation.
QCoro::Task<void> finishAfterFirstFrame(StartupSteps& steps);

ThemeSelection buildThemeSelection(StartupSteps& steps);
// The application root's theme holder, owned by `parent`.
ThemeSelectionHolder* buildAppRootState(StartupSteps& steps, QObject* parent);
// Loads the application root window with its theme; false when it did not come up.
bool loadAppRoot(QQmlApplicationEngine& engine, ThemeSelectionHolder* themeSelection);

// Everything of the start after the application object and the audio engine:
// window styling, preferences, logging, the framework error handler, the
// global initialisation and the root window. Answers whether the window came up.
QCoro::Task<bool> startApplication(AppServices& services, StartupSteps& steps, QQmlApplicationEngine& engine);
