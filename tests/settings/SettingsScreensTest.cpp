/*
 * Drives the settings pages in a real QML window and checks what they show, what they write to the
 * settings and whether they log warnings. The fixture fills one settings object, then builds a
 * fresh window, shell and screens per call for a given language and theme, around fakes that it
 * keeps itself. Tests push a route, let the window settle, send mouse or key events to item
 * positions, and compare the QML properties with the settings. Settings and fakes outlive a
 * window, so a value changed in one round is still there in the next. The message handler is
 * shared by the whole process, so it is installed before the first window and removed after the
 * last one has gone.
 */
#include "settings/SettingsScreens.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/LogFiles.h"
#include "core/Texts.h"
#include "core/ThemeSelection.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/CacheFiles.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "servers/RequestInspector.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "shell/ShortcutHandler.h"
#include "shell/Theme.h"
#include "shell/ThemeControl.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeOutputDevices.h"
#include "support/FakeServerList.h"
#include "support/FakeStorageSpace.h"
#include "support/FakeUserPrompts.h"
#include "support/QmlWindow.h"
#include "support/TestTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The real window with the settings pages on a temporary settings file.
class SettingsScreenPages : public testing::Test
{
protected:
    // Runs before each test, ahead of any window. The settings are loaded first and then adjusted
    // in memory, so the load cannot replace the values that the pages are meant to show.
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with a view that was not created.
        ASSERT_TRUE(dir.isValid());
        qInstallMessageHandler(collect);
        // The list lives outside the fixture, so messages left by an earlier test would otherwise
        // be counted against this one.
        qmltest::warnings().clear();
        prefs = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*prefs, credentials);
        runTask(settings->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
        settings->otherSettings.debugMode = false;
        settings->replayGainSettings.enable = true;
        settings->replayGainSettings.preAmplification = 2.5;
        settings->playerSettings.enableDesktopLyric = true;
        // The last test expects the Baidu fields on the custom API page without choosing the type
        // first, so it depends on this value.
        settings->customApiSettings.translationType = TranslationType::baidu;
        settings->customApiSettings.authentication = u"Bearer abc"_s;
        settings->customApiSettings.lyricUrl = u"http://lyrics.example.org/api"_s;
    }

    void TearDown() override
    {
        // The window goes while the collector is still installed, so warnings raised during its
        // destruction count too. Only then is the default handler restored and the list checked.
        view.reset();
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(qmltest::warnings().isEmpty()) << qmltest::warnings().join(u'\n').toStdString();
    }

    // Static because Qt takes a plain function pointer as handler. Debug and info messages are
    // dropped; what remains, warnings and worse, makes the check in TearDown fail.
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            qmltest::warnings().append(message);
    }

    // Everything that belongs to one window. Members are destroyed in reverse order: the engine
    // with its QML items first, then the screens, the theme control and the shell, so nothing in
    // QML outlives the C++ objects it was given.
    struct Window : qmltest::WindowProbe
    {
        // Declared before the shell, which uses them until it goes: the links it
        // would open and the configured servers.
        FakeLinkOpener links;
        FakeServerList serverList = FakeServerList::one();
        std::unique_ptr<Shell> shell;
        std::unique_ptr<ThemeControl> theme;
        std::unique_ptr<SettingsScreens> screens;
        QQmlApplicationEngine engine;
    };

    // Replaces the current window by a new one in the given language, theme and size. The returned
    // reference is valid until the next call, so a caller that loops has to take it afresh and
    // drop item pointers from the round before.
    Window& open(AppLanguage language, bool dark, QSize size = { 1280, 800 })
    {
        // Without this the assignment further down would build the new window while the old one
        // still exists, since make_unique runs before the old object is released.
        view.reset();
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        view = std::make_unique<Window>();
        Shell::Parts parts;
        parts.bus = &bus;
        parts.links = &view->links;
        parts.servers = &view->serverList;
        view->shell = std::make_unique<Shell>(std::move(parts));
        view->shell->theme()->apply(
            QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        // Both installOn calls have to come before the engine loads the root QML file, which is
        // created against what they put there.
        view->shell->installOn(view->engine);
        server.type = MusicServerType::navidrome;
        // Built from references to the shell's theme and frame view model, which is why the shell
        // is created first and declared above it.
        view->theme
            = std::make_unique<ShellThemeControl>(*view->shell->theme(), *view->shell->frame()->themeViewModel());
        outputDevices.announced
            = QList<AudioOutputDevice> { { u"auto"_s, u"Autoselect device"_s }, { u"null"_s, u"Null"_s } };
        outputDevices.current = u"auto"_s;
        // These three steps prepare the data for the log, request and storage pages before the
        // screens are built. They run again for each window and leave the same contents, so
        // repeated calls do no harm.
        writeLog();
        recordLyricExchange();
        addStorage();
        // The context mixes members that last for the whole test with the navigation and theme of
        // this window, so it is built anew here and moved into the screens.
        SettingsContext context {
            .server = server,
            .prompts = prompts,
            .navigation = view->shell->navigation(),
            .outputDevices = outputDevices,
            .theme = *view->theme,
            .logs = logs,
            .storage = storage,
        };
        context.settings = settings.get();
        context.bus = &bus;
        context.http = &http;
        context.version = u"1.2.0"_s;
        context.buildNumber = u"31"_s;
        view->screens = std::make_unique<SettingsScreens>(std::move(context));
        view->screens->installOn(view->engine);
        view->engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        view->window = qmltest::showRootWindow(view->engine, size, true);
        view->settle(300ms);
        return *view;
    }

    // Finds a settings row by its key in the current window, so open must have run. The result is
    // null when the page has no such row, and tests use that to check that a row is hidden.
    QQuickItem* row(const QString& key) const { return view->find(u"settingsRow_"_s + key); }

    // The log viewer reads a real daily log file of the temporary folder.
    void writeLog()
    {
        // QFile does not create folders, so the folder has to exist before the file is opened.
        QDir().mkpath(logFolder);
        QFile file(logFolder + u"/tolvane-2026-01-02.log"_s);
        // Opening for writing truncates the file, so a second window finds the same two lines and
        // not four. The Chinese text is written as UTF-8 bytes.
        if (file.open(QIODevice::WriteOnly))
            file.write(u"2026-01-02 10:00:00 [INFO] 应用初始化完毕\nGET http://127.0.0.1/rest/ping?u=a&t=abc&s=salt"_s
                           .toUtf8());
    }

    // Builds a finished exchange by hand and stores it as the latest one, so the request pages
    // have something to show and no request is sent.
    void recordLyricExchange()
    {
        // The title is percent-encoded UTF-8, three bytes per character: %E6%99%B4 and %E5%A4%A9
        // are the two characters of 晴天. A page that decodes the query can show them as text.
        HttpRequest request("GET", QUrl(u"http://lyrics.example.org/api?title=%E6%99%B4%E5%A4%A9&artist=Jay"_s));
        request.headers = { { "Authorization", "Bearer abc" }, { "Accept", "application/json" } };
        HttpResponse response;
        response.statusCode = 200;
        response.headers = { { "Content-Type", "text/plain; charset=utf-8" } };
        response.body = "[00:01.00]故事的小黄花\n[00:05.00]从出生那年就飘着";
        http.setLatestExchange(exchangeRecordOf(request, &response));
    }

    // The storage page counts files of real sizes under the temporary folder.
    void addStorage()
    {
        // Both roots lie in the temporary folder, so the count covers files made by the tests and
        // not those of the user running them.
        AppPaths paths = AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s));
        paths.cacheEnabled = true;
        // Creates the parent folder, then an empty file stretched to the wanted length. No content
        // is written, as only the length matters for the count.
        const auto sized = [](const QString& path, qint64 size) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.resize(size);
        };
        // The sizes are 5,242,880 bytes of audio, 2,404,352 of images (2 MiB plus 300 KiB) and
        // 1,048,576 for the database. Audio is about 60 percent of these three, a large enough
        // section for the chart test to press on.
        sized(paths.songsCacheFolder + u"/1.mp3"_s, 5 * 1024 * 1024);
        sized(paths.imageCacheFolder + u"/cover.jpg"_s, 2 * 1024 * 1024 + 300 * 1024);
        sized(paths.applicationSupportFolder + u"/library.db"_s, 1024 * 1024);
        const StorageUsage usage = computeStorageUsage(paths);
        // The same figures go into both fields, so the fake gives one answer whichever of them is
        // read.
        storage.last = usage;
        storage.counted = usage;
        storage.backgrounds = paths.backgroundsFolder;
    }

    EventBus bus;
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    // Must stay above the settings, which are built on it and are therefore destroyed before it.
    // The credential store above has to outlive them for the same reason.
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<AppSettings> settings;
    FakeCurrentServer server;
    FakeUserPrompts prompts;
    FakeOutputDevices outputDevices;
    FakeStorageSpace storage;
    GeneralHttp http;
    // Default initialisers run in the order of declaration: the temporary folder must be declared
    // above this path, and the log folder object below it.
    const QString logFolder = dir.filePath(u"logs"_s);
    LogFolder logs { logFolder };
    // A second name for the list inside the prompts fake, not a copy, so it shows each toast as
    // soon as the fake records it.
    QStringList& toasts = prompts.toasts;
    // Declared after the settings and the fakes, so the window would go before them even without
    // the reset in TearDown.
    std::unique_ptr<Window> view;
    // Outside the temporary folder, so the pictures are still there after the test has removed
    // that folder.
    const QString shots = qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
};

// One page to visit: the route to push, the name of the item that must then be shown, and the
// first part of the picture's file name.
struct PageCase
{
    QString path;
    QString page;
    QString shot;
};

// Every page of these settings, in both languages and themes, photographed.
TEST_F(SettingsScreenPages, EveryPageLoadsWithoutAWarningAndIsPhotographed)
{
    // There are 21 pages, and two languages times two themes give 84 pictures in one run. A page
    // added here needs a route the router accepts, or the assertion on push ends the whole test.
    const PageCase pages[] = {
        { u"/settings"_s, u"settingsSettingsPage"_s, u"settings"_s },
        { u"/settings/audio_quality"_s, u"audioQualitySettingsPage"_s, u"audio-quality"_s },
        { u"/settings/transform/auto_download"_s, u"autoDownloadSettingsPage"_s, u"auto-download"_s },
        { u"/settings/personalization"_s, u"personalizationSettingsPage"_s, u"personalization"_s },
        { u"/settings/replay_gain"_s, u"replayGainSettingsPage"_s, u"replay-gain"_s },
        { u"/settings/gesture"_s, u"gestureSettingsPage"_s, u"gesture"_s },
        { u"/settings/long_audio"_s, u"longAudioSettingsPage"_s, u"long-audio"_s },
        { u"/settings/developer"_s, u"developerSettingsPage"_s, u"developer"_s },
        { u"/log_viewer"_s, u"logViewerPage"_s, u"log-viewer"_s },
        { u"/settings/about"_s, u"aboutSettingsPage"_s, u"about"_s },
        { u"/settings/feedback"_s, u"feedbackSettingsPage"_s, u"feedback"_s },
        { u"/settings/helps"_s, u"helpSettingsPage"_s, u"help"_s },
        { u"/settings/helps/shortcuts"_s, u"shortcutsSettingsPage"_s, u"shortcuts"_s },
        { u"/settings/theme"_s, u"themeSettingsPage"_s, u"theme"_s },
        { u"/settings/lyrics"_s, u"lyricSettingsPage"_s, u"lyric-settings"_s },
        { u"/settings/custom_api"_s, u"customApiPage"_s, u"custom-api"_s },
        { u"/http_info"_s, u"requestInspectorPage"_s, u"request-inspector"_s },
        { u"/settings/custom_content"_s, u"customContentPage"_s, u"custom-content"_s },
        { u"/settings/storage"_s, u"storageManagementPage"_s, u"storage"_s },
        { u"/settings/theme/custom_background"_s, u"customBackgroundPage"_s, u"custom-background"_s },
        { u"/settings/theme/lyric"_s, u"lyricStylePage"_s, u"lyric-style"_s },
    };
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            // Opened once per language and theme, not per page, so the 21 pages are shown one
            // after another in the same window.
            Window& w = open(language, dark);
            for (const PageCase& page : pages) {
                ASSERT_TRUE(w.shell->router()->push(page.path)) << page.path.toStdString();
                w.settle(250ms);
                // The result of the wait is dropped on purpose of reporting: the expectation below
                // repeats the condition and names the route when it fails. The other waits
                // followed by an expectation work the same way.
                waitUntil([&] { return bool(w.shown(page.page)); }, 20s);
                EXPECT_TRUE(w.shown(page.page)) << page.path.toStdString();
                // The name joins page, theme and language, for example audio-quality-dark-zh, so
                // no picture overwrites another.
                w.shoot(shots,
                    page.shot + u"-"_s + (dark ? u"dark"_s : u"light"_s) + u"-"_s
                        + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s));
                // Going back after each page keeps the stack from growing and lets the next page
                // open from the same starting point.
                w.shell->router()->pop();
                w.settle(50ms);
            }
        }
    }
    // The language is set through a free function and does not end with the fixture, so it is put
    // back for the tests that follow.
    setCurrentLanguage(AppLanguage::english);
}

// One key press on the loop mode row: whether the row is enabled, and whether the setting is
// expected to flip.
struct KeyCase
{
    Qt::Key key;
    bool enabled;
    bool toggles;
};

// Enter, Return and Select run a focused row's tap on their release; a row
// that is not enabled, and any other key, does nothing.
TEST_F(SettingsScreenPages, FocusedRowsTapOnTheReleaseOfEnterOrSelect)
{
    const KeyCase cases[] = {
        { Qt::Key_Return, true, true },
        { Qt::Key_Enter, true, true },
        { Qt::Key_Select, true, true },
        { Qt::Key_A, true, false },
        { Qt::Key_Return, false, false },
    };
    Window& w = open(AppLanguage::english, false);
    ASSERT_TRUE(w.shell->router()->push(u"/settings"_s));
    w.settle(250ms);
    for (const KeyCase& c : cases) {
        QQuickItem* loop = row(u"loopMode"_s);
        ASSERT_NE(loop, nullptr);
        // Set before the focus is requested, because a disabled item gets no key events and the
        // last case depends on that.
        loop->setEnabled(c.enabled);
        loop->forceActiveFocus();
        // Read again for each key, since the first three cases flip the setting in turn. The
        // checks compare with this value and not with a fixed true or false.
        const bool before = settings->playModeSettings.loopMode;
        QTest::keyPress(w.window, c.key);
        // For the two cases that expect nothing, the condition below already holds, so this pause
        // is what gives a wrong reaction time to show.
        w.settle(20ms);
        waitUntil([&] { return (loop->property("down").toBool()) == (c.toggles); }, 20s);
        EXPECT_EQ(loop->property("down").toBool(), c.toggles) << "drawn pressed while the key is held";
        EXPECT_EQ(settings->playModeSettings.loopMode, before) << "the tap waits for the release";
        QTest::keyRelease(w.window, c.key);
        w.settle(50ms);
        waitUntil([&] { return (settings->playModeSettings.loopMode != before) == (c.toggles); }, 20s);
        EXPECT_EQ(settings->playModeSettings.loopMode != before, c.toggles) << int(c.key) << " " << c.enabled;
        // Compares the item pointers: if a change of the setting rebuilt the row, the new item
        // would lack the focus and the next key would miss it.
        EXPECT_EQ(row(u"loopMode"_s), loop) << "the row stays, and with it the focus";
        // Undoes the disabled case, so the row is usable again after the loop.
        loop->setEnabled(true);
    }
    // Down moves the focus to the next row; Enter on a navigation row opens its page.
    row(u"autoPlayOnStart"_s)->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_Down);
    w.settle(20ms);
    waitUntil([&] { return bool(row(u"sleepTimer"_s)->hasActiveFocus()); }, 20s);
    EXPECT_TRUE(row(u"sleepTimer"_s)->hasActiveFocus());
    row(u"about"_s)->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_Return);
    w.settle(250ms);
    waitUntil([&] { return (w.shell->router()->currentLocation()) == (u"/settings/about"_s); }, 20s);
    EXPECT_EQ(w.shell->router()->currentLocation(), u"/settings/about"_s);
}

// A menu row's menu in both themes and languages: the current option's check
// mark stands before its text; a choice closes the menu.
TEST_F(SettingsScreenPages, TheCacheSizeMenuInEveryThemeAndLanguage)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(tag.toStdString());
            Window& w = open(language, dark);
            ASSERT_TRUE(w.shell->router()->push(u"/settings"_s));
            w.settle(250ms);
            QQuickItem* limit = row(u"downloadLimit"_s);
            ASSERT_NE(limit, nullptr);
            QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(limit).center().toPoint());
            w.settle(300ms);
            // Counts the checked options. Exactly one must be marked, which also catches a menu
            // that shows no current choice.
            int marked = 0;
            QQuickItem* other = nullptr;
            for (QQuickItem* item : w.findAll(u"rowMenuItem"_s)) {
                auto* text = item->findChild<QQuickItem*>(u"rowMenuItemText"_s);
                ASSERT_NE(text, nullptr);
                if (!item->property("checked").toBool()) {
                    // Ends up as the last option that is not checked, so the click below picks a
                    // real change whatever size is current. The settings are kept between rounds,
                    // so the current size may differ from one window to the next.
                    other = item;
                    continue;
                }
                ++marked;
                auto* mark = item->property("indicator").value<QQuickItem*>();
                ASSERT_NE(mark, nullptr);
                // The mark's right edge may touch the text's left edge but not pass it: with a
                // mark ending at 30, text from 30 or 34 passes and text from 28 fails.
                EXPECT_LE(w.box(mark).right(), w.box(text).left());
            }
            EXPECT_EQ(marked, 1);
            w.shoot(shots, u"cache-limit-menu-"_s + tag);
            ASSERT_NE(other, nullptr);
            // A guarded pointer, because closing may delete the menu. The wait below accepts both
            // a deleted menu and a hidden one.
            const QPointer<QObject> menu = limit->findChild<QObject*>(u"rowMenu"_s);
            QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(other).center().toPoint());
            EXPECT_TRUE(waitUntil([&] { return !menu || !menu->property("visible").toBool(); }, 3s));
        }
    }
}

// The switch of a row and its menu write the setting and the page shows it at once.
TEST_F(SettingsScreenPages, MenusAndSwitchesChangeWhatThePageShows)
{
    Window& w = open(AppLanguage::english, false);
    ASSERT_TRUE(w.shell->router()->push(u"/settings"_s));
    w.settle(250ms);
    waitUntil([&] { return (row(u"downloadLimit"_s)) != (nullptr); }, 20s);
    EXPECT_NE(row(u"downloadLimit"_s), nullptr);
    // The click relies on streaming cache being on at the start. Turning it off removes the size
    // limit row, and the second click brings that row back.
    QQuickItem* cache = row(u"saveWhenStreaming"_s);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(cache).center().toPoint());
    w.settle(100ms);
    waitUntil([&] { return !(settings->transformSettings.saveWhenStreaming); }, 20s);
    EXPECT_FALSE(settings->transformSettings.saveWhenStreaming);
    EXPECT_EQ(row(u"downloadLimit"_s), nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(row(u"saveWhenStreaming"_s)).center().toPoint());
    w.settle(100ms);
    // Looked up again after the row was removed and shown once more; a pointer from before would
    // belong to an item that may be gone.
    QQuickItem* limit = row(u"downloadLimit"_s);
    ASSERT_NE(limit, nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(limit).center().toPoint());
    w.settle(300ms);
    w.shoot(shots, u"cache-limit-menu"_s);
    QQuickItem* menuItem = nullptr;
    for (QQuickItem* item : w.findAll(u"rowMenuItem"_s)) {
        // The match is on the English label, which is why this test opens an English window.
        if (item->property("text").toString() == u"16 GB"_s)
            menuItem = item;
    }
    ASSERT_NE(menuItem, nullptr);
    // The check mark of the current size stands before its text, not on it.
    for (QQuickItem* item : w.findAll(u"rowMenuItem"_s)) {
        if (!item->property("checked").toBool())
            continue;
        auto* mark = item->property("indicator").value<QQuickItem*>();
        auto* text = item->findChild<QQuickItem*>(u"rowMenuItemText"_s);
        ASSERT_TRUE(mark && text);
        EXPECT_LE(w.box(mark).right(), w.box(text).left()) << item->property("text").toString().toStdString();
    }
    const QPointer<QObject> menu = limit->findChild<QObject*>(u"rowMenu"_s);
    // The menu must be seen open first, or the later check that it is closed would prove nothing.
    ASSERT_TRUE(menu && menu->property("visible").toBool());
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(menuItem).center().toPoint());
    w.settle(300ms);
    waitUntil([&] { return (settings->transformSettings.downloadLimit) == (16); }, 20s);
    // The choice closes the menu.
    EXPECT_TRUE(waitUntil([&] { return !menu || !menu->property("visible").toBool(); }, 20s));
    EXPECT_EQ(settings->transformSettings.downloadLimit, 16);
    // The setting holds the bare number 16, while the row shows it with its unit. Both are
    // checked, so a stored value that does not reach the page is noticed.
    EXPECT_EQ(row(u"downloadLimit"_s)->findChild<QQuickItem*>(u"rowValue"_s)->property("text").toString(), u"16 GB"_s);

    // After a menu choice the keys reach the shortcuts again: Alt+Left goes back.
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(row(u"audioQuality"_s)).center().toPoint());
    w.settle(250ms);
    waitUntil([&] { return (w.shell->router()->currentLocation()) == (u"/settings/audio_quality"_s); }, 20s);
    ASSERT_EQ(w.shell->router()->currentLocation(), u"/settings/audio_quality"_s);
    QTest::keyClick(w.window, Qt::Key_Left, Qt::AltModifier);
    w.settle(250ms);
    waitUntil([&] { return (w.shell->router()->currentLocation()) == (u"/settings"_s); }, 20s);
    // The item with the focus is printed on failure, as it shows where the key went instead of the
    // shortcuts.
    EXPECT_EQ(w.shell->router()->currentLocation(), u"/settings"_s) << w.window->activeFocusItem();

    // The long-audio field keeps only digits and stores from 3 minutes.
    ASSERT_TRUE(w.shell->router()->push(u"/settings/long_audio"_s));
    w.settle(250ms);
    QQuickItem* field = nullptr;
    for (QQuickItem* item : w.findAll(u"rowField"_s)) {
        // Several fields may carry this name, including on pages still alive below this one, so
        // the visible one is taken.
        if (item->isVisible())
            field = item;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), u"7"_s);
    field->forceActiveFocus();
    w.settle(20ms);
    waitUntil([&] { return bool(field->hasActiveFocus()); }, 20s);
    ASSERT_TRUE(field->hasActiveFocus());
    // Selects the existing 7, so the first typed digit replaces it instead of being added to it.
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    // The 1 alone is below the minimum and gives the single toast, the x is dropped, and the 2
    // makes 12, which is stored. The exact comparison of the toasts below would fail if the x or
    // the 2 raised another.
    for (const char typed : { '1', 'x', '2' })
        QTest::keyClick(w.window, typed);
    w.settle(50ms);
    waitUntil([&] { return (field->property("text").toString()) == (u"12"_s); }, 20s);
    EXPECT_EQ(field->property("text").toString(), u"12"_s);
    EXPECT_EQ(settings->playerSettings.longAudioMinDuration, 12);
    EXPECT_EQ(toasts, QStringList { u"Duration cannot be less than 3 minutes"_s });

    // At most four digits: 9999 minutes is the longest setting.
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    // The first four keys give 3, 35, 357 and 3579, each of them at or above the minimum; the 1
    // and the last 3 no longer fit and leave the text as it is.
    for (const char typed : { '3', '5', '7', '9', '1', '3' })
        QTest::keyClick(w.window, typed);
    w.settle(50ms);
    EXPECT_EQ(field->property("text").toString(), u"3579"_s);
    EXPECT_EQ(settings->playerSettings.longAudioMinDuration, 3579);
}

// The pages of what the program shows, driven with the mouse and the keys: the
// typed text and a variable's link, the quote types on the selector and Back
// to the page, Save; the chart under the pointer; the background's picture.
TEST_F(SettingsScreenPages, LookPagesTakeTypedTextLinksThePointerAndAPicture)
{
    const QString folder = dir.filePath(u"support/tl_caches/bg"_s);
    QDir().mkpath(folder);
    QImage picture(640, 400, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // Integer division makes bands: the hue grows by 40 for every 40 pixels across, and the
        // brightness switches between 60 and 220 every 50 pixels down. At x 95, y 120 the hue is
        // 80 and the value 60. The hard edges make a blur easy to see.
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor::fromHsv((x / 40 * 40) % 360, 200, 60 + (y / 50 % 2) * 160));
    }
    const QString saved = folder + u"/1700000000000.jpg"_s;
    // The explicit format wins over the suffix, so the file holds PNG data under a .jpg name and
    // has to be recognised by its content.
    ASSERT_TRUE(picture.save(saved, "PNG"));
    settings->themeSettings.customBackground = saved;
    settings->themeSettings.customBackgroundBlur = 6.0;

    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            Window& w = open(language, dark);
            const QString suffix
                = (dark ? u"-dark-"_s : u"-light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ASSERT_TRUE(w.shell->router()->push(u"/settings/theme/custom_background"_s));
            QQuickItem* image = w.find(u"backgroundPreviewImage"_s);
            ASSERT_NE(image, nullptr);
            // The picture may become ready some time after the page, so this polls for up to 50
            // times 50 ms, or 2.5 seconds, before the longer wait.
            for (int i = 0; i < 50 && !image->property("ready").toBool(); ++i)
                w.settle(50ms);
            waitUntil([&] { return bool(image->property("ready").toBool()); }, 20s);
            EXPECT_TRUE(image->property("ready").toBool());
            EXPECT_DOUBLE_EQ(image->property("blur").toDouble(), 6.0);
            w.shoot(shots, u"custom-background-picture"_s + suffix);
            w.shell->router()->pop();
            w.settle(50ms);

            // The pointer on the audio section, right of the ring's centre, makes it grow.
            ASSERT_TRUE(w.shell->router()->push(u"/settings/storage"_s));
            w.settle(300ms);
            QQuickItem* ring = nullptr;
            for (QQuickItem* item : w.findAll(u"storageRing"_s)) {
                if (item->isVisible())
                    ring = item;
            }
            ASSERT_NE(ring, nullptr);
            QQuickItem* chart = ring->parentItem();
            // Halfway between the two radii is the middle of the coloured band: radii of 60 and
            // 100 would give 80. Adding that to the centre's x gives a point on the ring directly
            // to its right.
            const double middle
                = (chart->property("innerRadius").toDouble() + chart->property("outerRadius").toDouble()) / 2;
            const QPointF centre = w.box(ring).center();
            QTest::mousePress(w.window, Qt::LeftButton, {}, (centre + QPointF(middle, 0)).toPoint());
            w.settle(300ms);
            waitUntil([&] { return (chart->property("touched").toInt()) == (0); }, 20s);
            // Section 0 is the audio. The button stays down until the picture is taken, so the
            // photo shows the section while it is pressed.
            EXPECT_EQ(chart->property("touched").toInt(), 0);
            w.shoot(shots, u"storage-touched"_s + suffix);
            QTest::mouseRelease(w.window, Qt::LeftButton, {}, (centre + QPointF(middle, 0)).toPoint());
            // The centre lies in the hole of the ring, where no section is hit, so the chart must
            // report -1 and not keep the previous section.
            QTest::mousePress(w.window, Qt::LeftButton, {}, centre.toPoint());
            w.settle(300ms);
            waitUntil([&] { return (chart->property("touched").toInt()) == (-1); }, 20s);
            EXPECT_EQ(chart->property("touched").toInt(), -1);
            QTest::mouseRelease(w.window, Qt::LeftButton, {}, centre.toPoint());
            w.shell->router()->pop();
            w.settle(50ms);
        }
    }

    Window& w = open(AppLanguage::english, false);
    ASSERT_TRUE(w.shell->router()->push(u"/settings/custom_content"_s));
    w.settle(300ms);
    QQuickItem* field = w.find(u"lyricEndingField"_s);
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(field).center().toPoint());
    w.settle(50ms);
    waitUntil([&] { return bool(field->hasActiveFocus()); }, 20s);
    ASSERT_TRUE(field->hasActiveFocus());
    // The shortcut handler has to know that a text field has the focus, since the text typed next
    // contains letters and spaces.
    EXPECT_TRUE(w.shell->shortcuts()->property("textInputFocused").toBool());
    for (const char typed : std::string_view("Up next: "))
        QTest::keyClick(w.window, typed);
    // The link must add its variable after the typed text and not replace it, giving the typed
    // words followed by {nTitle}.
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(w.find(u"variable_{nTitle}"_s)).center().toPoint());
    w.settle(50ms);
    waitUntil([&] { return (field->property("text").toString()) == (u"Up next: {nTitle}"_s); }, 20s);
    EXPECT_EQ(field->property("text").toString(), u"Up next: {nTitle}"_s);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(row(u"hitokoto"_s)).center().toPoint());
    w.settle(100ms);
    waitUntil([&] { return (row(u"hitokotoConfig"_s)) != (nullptr); }, 20s);
    ASSERT_NE(row(u"hitokotoConfig"_s), nullptr);
    w.shoot(shots, u"custom-content-hitokoto-on"_s);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(row(u"hitokotoConfig"_s)).center().toPoint());
    w.settle(200ms);
    waitUntil([&] { return bool(w.shown(u"hitokotoTypeSelector"_s)); }, 20s);
    ASSERT_TRUE(w.shown(u"hitokotoTypeSelector"_s));
    // Clicked as i and then a, against the alphabet, because the stored list is later expected in
    // the order of choice.
    for (const QString& type : { u"type:i"_s, u"type:a"_s }) {
        QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(row(type)).center().toPoint());
        w.settle(100ms);
    }
    w.shoot(shots, u"hitokoto-selector"_s);
    // The page's own toolbar: the other pages' frames hold buttons of the same names.
    const auto onPage = [&w](const QString& name) {
        QQuickItem* found = nullptr;
        for (QQuickItem* item : w.findAll(name)) {
            if (item->isVisible())
                found = item;
        }
        return found;
    };
    ASSERT_NE(onPage(u"backButton"_s), nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(onPage(u"backButton"_s)).center().toPoint());
    w.settle(200ms);
    waitUntil([&] { return !(w.shown(u"hitokotoTypeSelector"_s)); }, 20s);
    EXPECT_FALSE(w.shown(u"hitokotoTypeSelector"_s));
    // The selector is not a route of its own: Back closes it and leaves the location on the custom
    // content page.
    EXPECT_EQ(w.shell->router()->currentLocation(), u"/settings/custom_content"_s);
    // The optional is still empty here, as the choice is held by the page until its action button
    // is clicked.
    EXPECT_FALSE(settings->customContentSettings.hitokotoForList) << "stored before Save";
    ASSERT_NE(onPage(u"pageAction0"_s), nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(onPage(u"pageAction0"_s)).center().toPoint());
    w.settle(100ms);
    waitUntil(
        [&] {
            return (settings->customContentSettings.lyricEndingTips)
                == (std::optional<QString>(u"Up next: {nTitle}"_s));
        },
        20s);
    EXPECT_EQ(settings->customContentSettings.lyricEndingTips, std::optional<QString>(u"Up next: {nTitle}"_s));
    EXPECT_EQ(settings->customContentSettings.hitokotoForList, std::optional<QStringList>({ u"i"_s, u"a"_s }));
    EXPECT_EQ(toasts.last(), u"Save Success"_s);
}

} // namespace

// The whole custom API page in a tall window: a typed address is stored on
// Return and only then; the translation type's menu shows the Baidu rows.
TEST_F(SettingsScreenPages, TheCustomApiPageStoresASubmittedAddressAndShowsTheBaiduRows)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            // The window is 1700 high instead of the usual 800, so that the rows far down the page
            // are in view and in the picture.
            Window& w = open(language, dark, { 1280, 1700 });
            ASSERT_TRUE(w.shell->router()->push(u"/settings/custom_api"_s));
            w.settle(250ms);
            waitUntil([&] { return bool(w.shown(u"field_translationAppKey"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"field_translationAppKey"_s));
            // Relies on the exchange recorded while the window was being opened.
            EXPECT_TRUE(w.shown(u"lastRequestRow"_s));
            w.shoot(shots, u"custom-api-whole-"_s + tag);

            QQuickItem* cover = w.find(u"field_coverUrl"_s);
            ASSERT_NE(cover, nullptr);
            QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(cover).center().toPoint());
            for (const char c : QByteArray("https://covers.example/"))
                QTest::keyClick(w.window, c);
            // The address is unset already, so the wait below has nothing to wait for; this pause
            // is what would let a write made during typing show up.
            w.settle(50ms);
            waitUntil([&] { return !(settings->customApiSettings.coverUrl); }, 20s);
            EXPECT_FALSE(settings->customApiSettings.coverUrl) << "typed, not yet submitted";
            QTest::keyClick(w.window, Qt::Key_Return);
            w.settle(100ms);
            waitUntil([&] { return (settings->customApiSettings.coverUrl) == (u"https://covers.example/"_s); }, 20s);
            EXPECT_EQ(settings->customApiSettings.coverUrl, u"https://covers.example/"_s);
            // The settings outlive the window, so without this the next round would find the
            // address stored before it was submitted, and the check after typing would fail.
            settings->customApiSettings.coverUrl.reset();
            w.shell->router()->pop();
            w.settle(50ms);
        }
    }
    setCurrentLanguage(AppLanguage::english);
}
