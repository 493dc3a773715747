/*
 * Takes the program from its first window calls to a loaded root window, and checks that the
 * libmpv audio engine can be used. startApplication sets up window styling, runs the early steps,
 * turns logging on, awaits the global initialisation and then loads the root QML. Failures on the
 * way are caught and logged, so one broken step does not keep the window from loading. The work of
 * the steps comes from a StartupSteps object, whose bodies here do nothing or give neutral
 * answers. The engine check runs in a second process, with a worker thread as the fallback.
 */
#include "app/Startup.h"

#include "app/AppServices.h"
#include "app/LifecycleChannel.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "platform/WindowStyling.h"
#include "playback/MpvEngine.h"
#include "playback/MpvLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QUrl>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Put in front of a failure's description in the log. The second text belongs to the music service
// step alone.
const QString globalsFailed = u"初始化全局信息失败: "_s;
const QString musicServiceFailed = u"初始化音乐服务接口失败："_s;

// Used both for compiling ahead and for the real load. The two have to name the same URL, or the
// load could not use what was compiled.
QUrl appRootUrl()
{
    return QUrl(u"qrc:/Tolvane/AppRoot.qml"_s);
}

struct GuardedStep
{
    QString failurePrefix;
    std::function<QCoro::Task<void>()> run;
};

// Runs one step of the global initialisation; a failure is logged with the
// step's own prefix and does not stop the steps after it.
QCoro::Task<void> guarded(QString failurePrefix, std::function<QCoro::Task<void>()> step)
{
    // The step is a by-value parameter, so its closure lives in this coroutine's frame. A lambda
    // coroutine reads its captures from the closure even after it was suspended, so the closure
    // must last until the await ends.
    try {
        co_await step();
    } catch (...) {
        logError(failurePrefix + describeError(std::current_exception()));
    }
}

// Started and not awaited: the styling object lives as long as the call.
QCoro::Task<void> applyWindowMaterial(std::unique_ptr<WindowStyling> styling)
{
    // The caller drops the task, so an exception that left this function would be seen by nobody;
    // it has to be logged here.
    try {
        co_await styling->setMaterial(WindowStyling::Material::windowBackground);
    } catch (...) {
        logError(globalsFailed + describeError(std::current_exception()));
    }
}

} // namespace

// With the bodies that follow, start-up runs through without settings, service or database: tasks
// finish at once, flags are false, no colour is stored and the theme follows the system.
StartupSteps::~StartupSteps() = default;

void StartupSteps::initWindowManager()
{
}
void StartupSteps::registerRelativeTimeTexts()
{
}
void StartupSteps::openPreferences()
{
}
bool StartupSteps::debugModeAtStart()
{
    return false;
}
QCoro::Task<void> StartupSteps::loadAllSettings()
{
    co_return;
}
QCoro::Task<void> StartupSteps::startMusicService(AppServices&, MusicServiceHooks)
{
    co_return;
}
QCoro::Task<void> StartupSteps::openLibraryDatabase(AppServices&)
{
    co_return;
}
QCoro::Task<void> StartupSteps::restoreWindow()
{
    co_return;
}
void StartupSteps::subscribeConnectivity(AppServices&)
{
}
void StartupSteps::setUpStatusBar(AppServices&)
{
}
bool StartupSteps::tvModeSetting()
{
    return false;
}
void StartupSteps::configureHttpClient()
{
}
void StartupSteps::subscribeDesktopLyricBridge(AppServices&)
{
}
QCoro::Task<void> StartupSteps::prepareFolders()
{
    co_return;
}
QCoro::Task<void> StartupSteps::checkFolders()
{
    co_return;
}
std::optional<quint32> StartupSteps::storedPrimaryColor()
{
    return std::nullopt;
}
ThemeMode StartupSteps::themeModeFromSettings()
{
    return ThemeMode::system;
}
void StartupSteps::showWarningToast(const QString&)
{
}
void StartupSteps::prepareAppRoot(QQmlApplicationEngine&, ThemeSelectionHolder*)
{
}

// Answers false without looking at the device, so TV mode is decided by the setting alone.
QCoro::Task<bool> isTvModeDevice()
{
    co_return false;
}

namespace {

// The engine parses numbers with the C library and refuses any other locale.
// The locale is the process's: set on the main thread, before any worker reads it.
void useEngineLocale()
{
    // Only the number format changes; dates, sorting and text keep the locale they had.
    std::setlocale(LC_NUMERIC, "C");
}

// Returns the reason for a failure, or nullopt when the engine works. The library must load, its
// major version must match the one built against, and it must be able to create a handle.
std::optional<QString> checkAudioEngine()
{
    QString loadError;
    const MpvLibrary* mpv = mpvLibrary(&loadError);
    if (!mpv)
        return loadError;
    const unsigned long linked = mpv->clientApiVersion();
    // The major version is in the upper 16 bits and the minor in the lower. 0x1006d splits into 1
    // and 109, so a build against major 2 reports "1.109 found, 2.x needed". A different minor
    // version is accepted.
    if ((linked >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        return u"libmpv client API %1.%2 found, %3.x needed"_s.arg(linked >> 16)
            .arg(linked & 0xffff)
            .arg(MPV_CLIENT_API_VERSION >> 16);
    }
    // The handle is made only to prove that it can be made, and is given back at once.
    mpv_handle* engine = mpv->create();
    if (!engine)
        return u"mpv_create() failed: the audio engine could not be created"_s;
    mpv->destroy(engine);
    return std::nullopt;
}

} // namespace

// The locale comes first because creating the handle depends on it. Call this on the main thread.
std::optional<QString> initAudioEngine()
{
    useEngineLocale();
    return checkAudioEngine();
}

// Exit code and standard output form the answer that checkAudioEngineInBackground reads: 0 for a
// working engine, perhaps with a line naming the output, or 1 with the reason as text.
int runAudioEngineCheck()
{
    const std::optional<QString> error = initAudioEngine();
    if (!error) {
        if (const MpvLibrary* mpv = mpvLibrary()) {
            // Finding no output is not a failure: the line is left out and the code stays 0.
            if (const std::optional<QString> output = probeAudioOutput(*mpv, std::chrono::seconds(3)))
                std::fputs((QLatin1String(audioOutputAnswer) + *output + u'\n').toUtf8().constData(), stdout);
        }
        return 0;
    }
    std::fputs(error->toUtf8().constData(), stdout);
    return 1;
}

namespace {

// The locale is set on the calling thread before the worker starts. The answer is delivered in the
// context's thread, and is dropped if the context is destroyed first.
void checkAudioEngineHere(QObject* context, std::function<void(const std::optional<QString>&)> done)
{
    useEngineLocale();
    QFuture<std::optional<QString>> checking = QtConcurrent::run(checkAudioEngine);
    checking.then(context, [done = std::move(done)](const std::optional<QString>& error) { done(error); });
}

} // namespace

// Starts this same program with the check flag, so a crash while loading the engine ends only the
// child process. An empty error passed to done means success; outputFound may be empty and is
// called only after a successful done.
void checkAudioEngineInBackground(QObject* context, std::function<void(const std::optional<QString>&)> done,
    std::function<void(const QString&)> outputFound)
{
    auto* check = new QProcess(context);
    check->setProgram(QCoreApplication::applicationFilePath());
    check->setArguments({ QString::fromLatin1(audioEngineCheckFlag) });
    // The loader's own complaints reach the console as they would from here.
    check->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Shared by the handlers, which outlive this call, so that done is not called twice.
    auto answered = std::make_shared<bool>(false);
    const auto checkHere = [context, done, answered] {
        // exchange sets the flag and returns its old value: the first caller sees false and goes
        // on, a later one sees true and leaves.
        if (std::exchange(*answered, true))
            return;
        checkAudioEngineHere(context, done);
    };
    QObject::connect(check, &QProcess::finished, context,
        [check, done, outputFound, answered, checkHere](int code, QProcess::ExitStatus status) {
            // Deleted later because the process object is still sending this signal, and its
            // output is read just below.
            check->deleteLater();
            const QString text = QString::fromUtf8(check->readAllStandardOutput()).trimmed();
            if (status == QProcess::NormalExit && code == 0) {
                *answered = true;
                done(std::nullopt);
                if (outputFound && text.startsWith(QLatin1String(audioOutputAnswer)))
                    outputFound(text.mid(qsizetype(std::strlen(audioOutputAnswer))).trimmed());
            } else if (status == QProcess::NormalExit && code == 1 && !text.isEmpty()) {
                *answered = true;
                done(text);
            } else {
                // Reached after a crash, an unexpected exit code, or code 1 without a text. None
                // of these says whether the engine works, so the check is repeated in this
                // process.
                checkHere();
            }
        });
    QObject::connect(check, &QProcess::errorOccurred, context, [check, checkHere](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which deals with them. A
        // process that failed to start never sends finished.
        if (error != QProcess::FailedToStart)
            return;
        check->deleteLater();
        checkHere();
    });
    // Started after both handlers are connected, since a failed start may be reported during this
    // very call.
    check->start();
}

QString framedConsoleMessage(const QString& text)
{
    const QString line(80, u'-');
    return line + u'\n' + text + u'\n' + line + u'\n';
}

// The closures hold the services and steps by reference, so both have to outlive this task.
QCoro::Task<void> initGlobals(AppServices& services, StartupSteps& steps)
{
    // Each step is named, not a temporary of the awaiting expression: g++ 12
    // mishandles closures built inside a co_await.
    const std::vector<GuardedStep> initSteps {
        { globalsFailed,
            [&]() -> QCoro::Task<void> {
                logInfo(u"当前版本："_s + services.packageInfo().version + u"，构建次数："_s
                    + services.packageInfo().buildNumber);
                co_return;
            } },
        { globalsFailed, [&]() -> QCoro::Task<void> { co_await steps.loadAllSettings(); } },
        { musicServiceFailed,
            [&]() -> QCoro::Task<void> {
                MusicServiceHooks hooks;
                // The hooks outlive this call: they hold the long-lived objects by address.
                hooks.tokenExpired = [stepsAddress = &steps] {
                    stepsAddress->showWarningToast(QCoreApplication::translate("Startup", "Re-logging in..."));
                    logWarning(u"Token过期或验证失败"_s);
                };
                hooks.lineChanged = [bus = &services.eventBus()](const LineChangedEvent& event) { bus->fire(event); };
                co_await steps.startMusicService(services, std::move(hooks));
            } },
        { globalsFailed, [&]() -> QCoro::Task<void> { co_await steps.openLibraryDatabase(services); } },
        { globalsFailed, [&]() -> QCoro::Task<void> { co_await steps.restoreWindow(); } },
        { globalsFailed,
            [&]() -> QCoro::Task<void> {
                services.holdLifecycleChannel(std::make_unique<LifecycleChannel>(services));
                co_return;
            } },
        { globalsFailed,
            [&]() -> QCoro::Task<void> {
                steps.subscribeConnectivity(services);
                co_return;
            } },
        { globalsFailed,
            [&]() -> QCoro::Task<void> {
                steps.setUpStatusBar(services);
                co_return;
            } },
        { globalsFailed,
            [&]() -> QCoro::Task<void> {
                // The device is asked only when the setting is off; a setting of true decides
                // without the await.
                bool tvMode = steps.tvModeSetting();
                if (!tvMode)
                    tvMode = co_await isTvModeDevice();
                services.setTvModeActive(tvMode);
                logInfo(u"TV 模式："_s + (tvMode ? u"true"_s : u"false"_s));
            } },
        { globalsFailed,
            [&]() -> QCoro::Task<void> {
                steps.configureHttpClient();
                co_return;
            } },
        { globalsFailed,
            [&]() -> QCoro::Task<void> {
                steps.subscribeDesktopLyricBridge(services);
                co_return;
            } },
        { globalsFailed, [&]() -> QCoro::Task<void> { co_await steps.prepareFolders(); } },
    };
    // One step ends before the next begins. A later step can count on the earlier ones having been
    // tried, but not on their success.
    for (const GuardedStep& step : initSteps) {
        QCoro::Task<void> running = guarded(step.failurePrefix, step.run);
        co_await std::move(running);
    }

    // Logged even when some steps failed; their own messages come before it.
    logInfo(u"应用初始化完毕"_s);
}

// A failed folder check is logged by guarded and does not reach the caller. The steps object has
// to live until the task ends.
QCoro::Task<void> finishAfterFirstFrame(StartupSteps& steps)
{
    const std::function<QCoro::Task<void>()> check = [&steps]() -> QCoro::Task<void> { co_await steps.checkFolders(); };
    QCoro::Task<void> checking = guarded(globalsFailed, check);
    co_await std::move(checking);
}

ThemeSelection buildThemeSelection(StartupSteps& steps)
{
    ThemeSelection selection;
    // Only a missing value brings in the default; a stored colour of 0 is kept as it is.
    selection.primaryColor = steps.storedPrimaryColor().value_or(ThemeSelection::defaultPrimaryColor);
    selection.themeMode = steps.themeModeFromSettings();
    return selection;
}

ThemeSelectionHolder* buildAppRootState(StartupSteps& steps, QObject* parent)
{
    return new ThemeSelectionHolder(buildThemeSelection(steps), parent);
}

bool loadAppRoot(QQmlApplicationEngine& engine, ThemeSelectionHolder* themeSelection)
{
    // Must come before load, because initial properties are applied while the root object is being
    // created.
    engine.setInitialProperties({ { u"themeSelection"_s, QVariant::fromValue(themeSelection) } });
    engine.load(appRootUrl());
    // A QML file that fails to load leaves no root object, so the empty list is the sign of
    // failure.
    return !engine.rootObjects().isEmpty();
}

QCoro::Task<bool> startApplication(AppServices& services, StartupSteps& steps, QQmlApplicationEngine& engine)
{
    // Nothing may log before logging is set up; failures wait until then.
    QStringList earlyFailures;
    try {
        auto styling = makeWindowStyling();
        co_await styling->initialize(false);
        // A QCoro task starts running when called, so the dropped task still carries out its work.
        // If initialize throws, the material is not applied.
        applyWindowMaterial(std::move(styling));
    } catch (...) {
        earlyFailures.append(describeError(std::current_exception()));
    }
    // Each step has its own try, so a failure in the first still lets the other two run.
    for (auto step : { &StartupSteps::initWindowManager, &StartupSteps::registerRelativeTimeTexts,
             &StartupSteps::openPreferences }) {
        try {
            (steps.*step)();
        } catch (...) {
            earlyFailures.append(describeError(std::current_exception()));
        }
    }
    bool debugMode = false;
    try {
        debugMode = steps.debugModeAtStart();
    } catch (...) {
        earlyFailures.append(describeError(std::current_exception()));
    }

    // Logging has to be up before the collected failures are written, in the order in which they
    // happened.
    initLogging(debugMode);
    installFrameworkErrorHandler();
    for (const QString& failure : std::as_const(earlyFailures))
        logError(globalsFailed + failure);

    // The root window's files compile on the engine's loader thread while the
    // global initialisation waits on its own workers; the load finds them done.
    QQuickStyle::setStyle(u"Material"_s);
    // Made after the style is chosen, because Qt Quick Controls takes its style when QML first
    // imports it.
    auto* compiling = new QQmlComponent(&engine, appRootUrl(), QQmlComponent::Asynchronous, &engine);

    try {
        co_await initGlobals(services, steps);
    } catch (...) {
        logError(globalsFailed + describeError(std::current_exception()));
    }

    // Built after the global initialisation, since the stored colour and theme mode are read from
    // settings loaded there.
    ThemeSelectionHolder* themeSelection = buildAppRootState(steps, &engine);
    try {
        steps.prepareAppRoot(engine, themeSelection);
    } catch (...) {
        logError(globalsFailed + describeError(std::current_exception()));
    }
    const bool loadedRoot = loadAppRoot(engine, themeSelection);
    // Kept until the load is over, so that the compiled files stay in use until the root window
    // has taken them.
    delete compiling;
    co_return loadedRoot;
}
