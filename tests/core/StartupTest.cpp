#include "app/Startup.h"
#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "core/AppFolders.h"
#include "core/EventBus.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

#include <dlfcn.h>
#include <mpv/client.h>

using namespace Qt::StringLiterals;

namespace {

bool engineLibraryLoaded()
{
    const QByteArray file = "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
    void* handle = dlopen(file.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Records the steps in the order they run; the one named in `failing` throws.
// The asynchronous steps first wait on a timer, as real ones do.
class RecordingSteps : public StartupSteps
{
public:
    QString failing;
    QString failure = u"disk on fire"_s;
    bool tvMode = false;
    std::optional<quint32> primaryColor;
    QStringList ran;
    QStringList toasts;
    MusicServiceHooks hooks;

    void initWindowManager() override { run(u"initWindowManager"_s); }
    void openPreferences() override { run(u"openPreferences"_s); }
    QCoro::Task<void> loadAllSettings() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        run(u"loadAllSettings"_s);
    }
    QCoro::Task<void> startMusicService(AppServices&, MusicServiceHooks given) override
    {
        hooks = std::move(given);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        run(u"startMusicService"_s);
    }
    QCoro::Task<void> openLibraryDatabase(AppServices&) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        run(u"openLibraryDatabase"_s);
    }
    QCoro::Task<void> restoreWindow() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        run(u"restoreWindow"_s);
    }
    void subscribeConnectivity(AppServices&) override { run(u"subscribeConnectivity"_s); }
    void setUpStatusBar(AppServices&) override { run(u"setUpStatusBar"_s); }
    bool tvModeSetting() override
    {
        run(u"tvModeSetting"_s);
        return tvMode;
    }
    void configureHttpClient() override { run(u"configureHttpClient"_s); }
    void subscribeDesktopLyricBridge(AppServices&) override { run(u"subscribeDesktopLyricBridge"_s); }
    QCoro::Task<void> prepareFolders() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        run(u"prepareFolders"_s);
    }
    QCoro::Task<void> checkFolders() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        run(u"checkFolders"_s);
    }
    std::optional<quint32> storedPrimaryColor() override { return primaryColor; }
    void showWarningToast(const QString& text) override { toasts.append(text); }

private:
    void run(const QString& name)
    {
        ran.append(name);
        if (name == failing)
            throw std::runtime_error(failure.toStdString());
    }
};

const QStringList allGlobalSteps = {
    u"loadAllSettings"_s,
    u"startMusicService"_s,
    u"openLibraryDatabase"_s,
    u"restoreWindow"_s,
    u"subscribeConnectivity"_s,
    u"setUpStatusBar"_s,
    u"tvModeSetting"_s,
    u"configureHttpClient"_s,
    u"subscribeDesktopLyricBridge"_s,
    u"prepareFolders"_s,
};

QString todaysLog()
{
    QFile file(QDir(logFolder()).filePath(logFileName(QDate::currentDate())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The log is written asynchronously; wait for the last line of the start.
QString logAfterStart()
{
    waitUntil([] { return todaysLog().contains(u"应用初始化完毕"_s); });
    return todaysLog();
}

struct FailingStepCase
{
    const char* step;
    const char* failure;
    const char* loggedPrefix;
    // A part of the failure text that must not reach the log.
    const char* hidden;
};

void PrintTo(const FailingStepCase& c, std::ostream* os)
{
    *os << c.step << " fails";
}

class StartupWithFailingStep : public testing::TestWithParam<FailingStepCase>
{
};

} // namespace

TEST_P(StartupWithFailingStep, LogsTheFailureRunsTheLaterStepsAndShowsTheWindow)
{
    const FailingStepCase c = GetParam();
    AppServices services;
    RecordingSteps steps;
    steps.failing = QString::fromUtf8(c.step);
    steps.failure = QString::fromUtf8(c.failure);
    QQmlApplicationEngine engine;

    ASSERT_TRUE(runTask(startApplication(services, steps, engine)));

    EXPECT_EQ(steps.ran.mid(steps.ran.indexOf(u"loadAllSettings"_s)), allGlobalSteps);
    const QString log = logAfterStart();
    EXPECT_EQ(log.count(QString::fromUtf8(c.loggedPrefix)), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(u"当前版本："_s));
    // The step that decides TV mode logs it; when that step fails, it is missing.
    EXPECT_EQ(log.contains(u"TV 模式：false"_s), steps.failing != u"tvModeSetting"_s);
    if (*c.hidden) {
        EXPECT_FALSE(log.contains(QString::fromUtf8(c.hidden))) << log.toStdString();
    }
    EXPECT_NE(services.lifecycleChannel(), nullptr);
    // No step made a servers stage, so code asking for the current client sees none.
    EXPECT_EQ(services.currentServer().client(), nullptr);

    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), u"Tolvane"_s);
    EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Steps, StartupWithFailingStep,
    testing::Values(FailingStepCase { "startMusicService", "no registry", "初始化音乐服务接口失败：no registry", "" },
        FailingStepCase { "openLibraryDatabase", "database is locked", "初始化全局信息失败: database is locked", "" },
        FailingStepCase { "loadAllSettings", "bad json", "初始化全局信息失败: bad json", "" },
        FailingStepCase { "prepareFolders", "read-only", "初始化全局信息失败: read-only", "" },
        FailingStepCase { "tvModeSetting", "fetch http://alice:pw@127.0.0.1/rest/ping.view?u=alice&p=s3cr3t failed",
            "初始化全局信息失败: fetch http://", "s3cr3t" },
        FailingStepCase { "openPreferences", "store missing", "初始化全局信息失败: store missing", "" }),
    [](const testing::TestParamInfo<FailingStepCase>& info) { return std::string(info.param.step); });

TEST(Startup, LogsVersionTvModeAndCompletionInOrder)
{
    AppServices services;
    RecordingSteps steps;
    QQmlApplicationEngine engine;
    ASSERT_TRUE(runTask(startApplication(services, steps, engine)));

    const QString log = logAfterStart();
    const qsizetype version = log.indexOf(u"当前版本：0"_s);
    const qsizetype tv = log.indexOf(u"TV 模式：false"_s);
    const qsizetype done = log.indexOf(u"应用初始化完毕"_s);
    ASSERT_GE(version, 0) << log.toStdString();
    EXPECT_TRUE(log.contains(u"，构建次数："_s));
    EXPECT_LT(version, tv);
    EXPECT_LT(tv, done);
    EXPECT_FALSE(log.contains(u"初始化全局信息失败"_s));
    EXPECT_FALSE(services.tvModeActive());
    EXPECT_FALSE(services.packageInfo().version.isEmpty());

    // The root window got its theme holder, with the default primary colour.
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* theme = qobject_cast<ThemeSelectionHolder*>(
        engine.rootObjects().first()->property("themeSelection").value<QObject*>());
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->primaryColor(), QColor(0xFF013C6B));
    EXPECT_EQ(theme->themeModeName(), u"system"_s);
}

TEST(Startup, FolderChecksWaitForTheFirstFrameAndLogTheirFailure)
{
    AppServices services;
    RecordingSteps steps;
    QQmlApplicationEngine engine;
    ASSERT_TRUE(runTask(startApplication(services, steps, engine)));
    EXPECT_TRUE(steps.ran.contains(u"prepareFolders"_s));
    EXPECT_FALSE(steps.ran.contains(u"checkFolders"_s)) << "the window does not wait for them";

    steps.failing = u"checkFolders"_s;
    steps.failure = u"cache walk failed"_s;
    runTask(finishAfterFirstFrame(steps));
    EXPECT_EQ(steps.ran.last(), u"checkFolders"_s);
    EXPECT_TRUE(waitUntil([] { return todaysLog().contains(u"初始化全局信息失败: cache walk failed"_s); }));
}

TEST(Startup, TvModeSettingDecidesTvMode)
{
    for (bool stored : { false, true }) {
        AppServices services;
        RecordingSteps steps;
        steps.tvMode = stored;
        runTask(initGlobals(services, steps));
        EXPECT_EQ(services.tvModeActive(), stored);
    }
}

TEST(Startup, MusicServiceHooksToastInTheCurrentLanguageAndPublishLineChanges)
{
    AppServices services;
    RecordingSteps steps;
    runTask(initGlobals(services, steps));
    ASSERT_TRUE(steps.hooks.tokenExpired);
    ASSERT_TRUE(steps.hooks.lineChanged);

    setCurrentLanguage(AppLanguage::chinese);
    steps.hooks.tokenExpired();
    setCurrentLanguage(AppLanguage::english);
    steps.hooks.tokenExpired();
    EXPECT_EQ(steps.toasts, (QStringList { u"重新登录中..."_s, u"Re-logging in..."_s }));

    std::vector<bool> heard;
    Subscription lines
        = services.eventBus().on<LineChangedEvent>([&](const LineChangedEvent& e) { heard.push_back(e.onMainLine); });
    steps.hooks.lineChanged(LineChangedEvent { false });
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<bool> { false });
}

TEST(Startup, RootThemeFallsBackToTheDefaultPrimaryColour)
{
    struct Case
    {
        std::optional<quint32> stored;
        quint32 expected;
    };
    for (const Case& c : { Case { std::nullopt, 0xFF013C6Bu }, Case { 0xFF336699u, 0xFF336699u } }) {
        RecordingSteps steps;
        steps.primaryColor = c.stored;
        const ThemeSelection selection = buildThemeSelection(steps);
        EXPECT_EQ(selection.primaryColor, c.expected);
        EXPECT_EQ(selection.themeMode, ThemeMode::system);
        ThemeSelectionHolder holder(selection);
        EXPECT_EQ(holder.primaryColor().rgba(), c.expected);
    }
}

TEST(Startup, TempCacheFoldersAreMadeOneLevelAtATime)
{
    const QString home = testenv::homeDir();
    const QString base = home + u"/tmpbase"_s;
    ASSERT_TRUE(QDir().mkpath(base));

    EXPECT_TRUE(ensureTempCacheFolders(base));
    EXPECT_TRUE(QDir(base + u"/tl_caches/songs"_s).exists());
    // Again over existing folders.
    EXPECT_TRUE(ensureTempCacheFolders(base));

    const QString missing = home + u"/absent/deeper"_s;
    EXPECT_FALSE(ensureTempCacheFolders(missing));
    EXPECT_FALSE(QDir(missing).exists());
}

TEST(Startup, AudioEngineCanBeCreated)
{
    // The check in a process of its own answers "no error", on the caller's thread.
    QObject context;
    std::optional<std::optional<QString>> answer;
    QThread* answeredOn = nullptr;
    checkAudioEngineInBackground(&context, [&](const std::optional<QString>& error) {
        answer = error;
        answeredOn = QThread::currentThread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(answeredOn, QThread::currentThread());

    // The check ran in a process of its own: the engine's library is not loaded here.
    EXPECT_FALSE(engineLibraryLoaded());

    const QStringList lines = framedConsoleMessage(u"broken"_s).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QString(80, u'-'));
    EXPECT_EQ(lines[1], u"broken"_s);
    EXPECT_EQ(lines[2], QString(80, u'-'));
}

TEST(Startup, AudioEngineCheckAnswersTheLoadersTextOfABrokenLibrary)
{
    // A library of the engine's name that is no library stands in for a broken install.
    QTemporaryDir folder;
    QFile fake(folder.filePath(u"libmpv.so."_s + QString::number(MPV_CLIENT_API_VERSION >> 16)));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();
    const QByteArray before = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", folder.path().toLocal8Bit());
    QObject context;
    std::optional<std::optional<QString>> answer;
    checkAudioEngineInBackground(&context, [&](const std::optional<QString>& error) { answer = error; });
    qputenv("LD_LIBRARY_PATH", before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->contains(fake.fileName())) << (*answer)->toStdString();
    EXPECT_FALSE(engineLibraryLoaded());

    // Here the library loads, and the engine is made.
    EXPECT_EQ(initAudioEngine(), std::nullopt);
    EXPECT_TRUE(engineLibraryLoaded());
}
