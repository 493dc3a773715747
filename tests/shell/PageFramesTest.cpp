// The TV page frame, the settings page frame and the toolbar's Update entry,
// loaded offscreen with the shell installed.

#include "core/Texts.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "shell/FilteredImage.h"
#include "shell/FocusGrid.h"
#include "shell/Shell.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/FakeTvMode.h"
#include "support/QmlWindow.h"
#include "support/TestTask.h"

#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One window on its own engine, TV mode or not, showing `qml` (the
// application root when empty).
class FrameWindow : public qmltest::WindowProbe
{
public:
    // The form, links and server list are put into the parts before `customise` runs, so a test
    // can replace them or add to them. The shell is installed on the engine before any QML is
    // loaded, because the QML relies on it from its first binding on. The window is always 1000 by
    // 600, and the expected sizes in the tests rest on that.
    FrameWindow(bool tv, const QByteArray& qml = {}, std::function<void(Shell::Parts&)> customise = {},
        bool activate = false, const ShellServices& services = {})
    {
        qmltest::registerTypesOnce();
        Shell::Parts parts(tvForm);
        tvForm.on = tv;
        parts.links = &links;
        parts.servers = &serverList;
        if (customise)
            customise(parts);
        shell = std::make_unique<Shell>(std::move(parts), services);
        shell->installOn(engine);
        if (qml.isEmpty())
            engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        else
            engine.loadData(qml, QUrl(u"qrc:/Tolvane/TestWindow.qml"_s));
        window = qmltest::showRootWindow(engine, { 1000, 600 }, activate);
    }

    // The links the window handed to the system, and its one server; declared
    // before the shell, they outlive it.
    FakeLinkOpener links;
    // A short name for the list inside `links`, which therefore has to be declared first.
    QList<QUrl>& launched = links.opened;
    FakeServerList serverList = FakeServerList::one();
    // The window's form; declared first, it outlives the shell.
    FakeTvMode tvForm;
    std::unique_ptr<Shell> shell;
    // Members are destroyed in reverse order, so the engine and its QML objects go before the
    // shell they use.
    QQmlApplicationEngine engine;
};

using PageFrames = qmltest::WarningsTest;

// The title is pasted into the QML source as it is, so it must not contain a quote or a backslash.
// The body fills the frame's content area, which lets its box show how much room the bar takes.
QByteArray pageWindow(const QByteArray& title)
{
    return R"(
import QtQuick
import QtQuick.Controls
import Tolvane
ApplicationWindow {
    PageFrame {
        anchors.fill: parent
        title: ")"
        + title + R"("
        tvActions: [ Button { objectName: "tvAction"; text: "A"; Accessible.name: "A" } ]
        Rectangle { objectName: "bodyContent"; anchors.fill: parent; color: "teal" }
    }
})";
}

} // namespace

// (TV mode, title) -> which bar shows and where the body starts.
TEST_F(PageFrames, PageFrameDrawsTheFormOfTheModeAndABarOnlyWithATitle)
{
    struct Case
    {
        bool tv;
        QByteArray title;
        bool toolbar;
        bool appBar;
        double bodyTop;
    };
    // With a title the body starts below the bar, at 52 on the desktop and 64 on a TV. Without one
    // there is no bar and it starts at 0.
    for (const Case& c : { Case { false, "Albums", true, false, 52 }, Case { false, "", false, false, 0 },
             Case { true, "Albums", false, true, 64 }, Case { true, "", false, false, 0 } }) {
        const std::string name = (c.tv ? "tv " : "desktop ") + c.title.toStdString();
        FrameWindow view(c.tv, pageWindow(c.title));
        ASSERT_NE(view.window, nullptr) << name;
        view.settle(50ms);
        QQuickItem* toolbar = view.find(u"pageToolbar"_s);
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->isVisible(), c.toolbar) << name;
        // Holds when there is no back button at all as well as when there is one that is hidden.
        EXPECT_EQ(view.findAll(u"backButton"_s).isEmpty() || !view.find(u"backButton"_s)->isVisible(), true)
            << name << ": nothing to go back to";
        EXPECT_EQ(view.findAll(u"tvPageFrame"_s).size(), c.tv ? 1 : 0) << name;
        if (c.tv) {
            EXPECT_EQ(view.find(u"tvAppBar"_s)->isVisible(), c.appBar) << name;
            // The page's TV actions stand in the app bar.
            EXPECT_EQ(view.find(u"tvAction"_s)->parentItem(), view.find(u"tvActions"_s)) << name;
            EXPECT_EQ(view.find(u"tvTitle"_s)->property("text").toString(), QString::fromUtf8(c.title));
        }
        const QRectF body = view.box(view.find(u"bodyContent"_s));
        EXPECT_NEAR(body.top(), c.bodyTop, 0.5) << name;
        // The body reaches the bottom of the 600 high window in each case, so a bar takes its room
        // from the top only.
        EXPECT_NEAR(body.bottom(), 600, 0.5) << name;
    }
}

TEST_F(PageFrames, TvFrameTakesThePageColourOrATranslucentDarkOne)
{
    // Two frames in one window, told apart by their order: the plain one is found first, the
    // coloured one second.
    FrameWindow view(true,
        "import QtQuick\nimport QtQuick.Controls\nimport Tolvane\nApplicationWindow {\n"
        "TvPageFrame { objectName: \"plain\"; anchors.fill: parent; title: \"T\" }\n"
        "TvPageFrame { objectName: \"coloured\"; anchors.fill: parent; backgroundColor: \"#336699\"; "
        "hasBackgroundColor: true } }");
    view.settle(30ms);
    const auto backgrounds = view.findAll(u"tvBackground"_s);
    ASSERT_EQ(backgrounds.size(), 2);
    const QColor plain = backgrounds.at(0)->property("color").value<QColor>();
    EXPECT_LT(plain.alphaF(), 1.0);
    EXPECT_LT(plain.lightness(), 40);
    EXPECT_EQ(backgrounds.at(1)->property("color").value<QColor>(), QColor(u"#336699"_s));
}

TEST_F(PageFrames, SettingsFrameShowsItsIllustrationOnlyOnTvAtMost400Square)
{
    QTemporaryDir dir;
    const QString graphic = dir.filePath(u"graphic.png"_s);
    QImage image(1600, 1200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so nothing is still painting on
    // the image when it is saved. The shape fills the middle half of each side, which leaves the
    // centre coloured and the margin transparent.
    QPainter(&image).fillRect(400, 300, 800, 600, QColor(u"#1565c0"_s));
    ASSERT_TRUE(image.save(graphic));
    const QByteArray page = R"(
import QtQuick
import QtQuick.Controls
import Tolvane
ApplicationWindow {
    SettingsPageFrame {
        anchors.fill: parent
        title: "Settings"
        tvGraphic: ")"
        + QUrl::fromLocalFile(graphic).toEncoded() + R"("
        tintGraphic: true
        tvSideView: Label { objectName: "sideView"; text: "side"; height: 30 }
        Rectangle { objectName: "section"; width: parent.width; height: 900; color: "gray" }
    }
})";
    for (const bool tv : { false, true }) {
        FrameWindow view(tv, page);
        ASSERT_NE(view.window, nullptr);
        view.settle(50ms);
        QQuickItem* illustration = view.find(u"settingsIllustration"_s);
        EXPECT_EQ(illustration->isVisible(), tv);
        QQuickItem* list = view.find(u"settingsList"_s);
        // On a TV the list gets half of the 1000 wide window and the illustration stands beside
        // it; on the desktop the list has the full width.
        EXPECT_NEAR(list->width(), tv ? 500 : 1000, 0.5);
        // The end of the list keeps clear of the control bar.
        EXPECT_NEAR(list->property("contentHeight").toDouble(), 16 + 900 + 76, 0.5);
        if (!tv)
            continue;
        auto* drawn = qobject_cast<FilteredImage*>(view.find(u"settingsGraphic"_s));
        ASSERT_NE(drawn, nullptr);
        // The picture becomes ready some time after the page is shown, so its size and pixels mean
        // nothing before this.
        ASSERT_TRUE(waitUntil([&] { return drawn->ready(); }, 20s));
        // The file is 1600 by 1200; fitted into a square of 400 it would be 400 by 300. The lower
        // bound on the width catches a picture shrunk too far.
        EXPECT_LE(drawn->width(), 400);
        EXPECT_LE(drawn->height(), 400);
        EXPECT_GT(drawn->width(), 300);
        EXPECT_TRUE(view.box(illustration).contains(view.box(view.find(u"sideView"_s))));
        // A white silhouette: the shape's centre is white, around it stays clear.
        const QImage shot = view.window->grabWindow();
        const QRectF box = view.box(drawn);
        // The file's shape is blue, so full lightness at the centre proves that the tint replaced
        // the colour.
        EXPECT_EQ(shot.pixelColor(box.center().toPoint()).lightness(), 255);
    }
}

TEST(FilteredImageFilters, BlurSpreadsAnEdgeAndZeroLeavesItSharp)
{
    QImage edge(60, 20, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::black);
    QPainter(&edge).fillRect(30, 0, 30, 20, Qt::white);
    // Zero and negative sigmas must both leave each pixel untouched, so the images can be compared
    // as a whole.
    for (const double sigma : { 0.0, -3.0 }) {
        QImage sharp = edge;
        gaussianBlur(sharp, sigma);
        EXPECT_EQ(sharp, edge) << sigma;
    }
    // QImage copies share their data until one is written to, so blurring the copy leaves `edge`
    // as it was for the next check.
    QImage blurred = edge;
    gaussianBlur(blurred, 4);
    // The edge lies between pixels 29 and 30, so the centres of 25 and 34 are both 4.5 pixels away
    // from it. With sigma 4 about 13 percent crosses over that far: near 33 on the dark side and
    // 222 on the light one, inside both limits.
    const int before = qRed(blurred.pixel(25, 10));
    const int after = qRed(blurred.pixel(34, 10));
    EXPECT_GT(before, 20) << "light reaches into the dark side";
    EXPECT_LT(after, 235) << "dark reaches into the light side";
    EXPECT_EQ(qRed(blurred.pixel(0, 10)), 0) << "far away stays as it was";
    QImage white = edge;
    whiteSilhouette(white);
    // This pixel was opaque black: the silhouette drops the colour and stays opaque.
    EXPECT_EQ(white.pixel(5, 5), qRgba(255, 255, 255, 255));
}

// The Update entry shows with a newer build and opens the update dialog; its
// confirm leads to the download page: the browser on the desktop, the URL
// viewer on a TV.
TEST_F(PageFrames, UpdateEntryOpensTheDialogThatLeadsToTheDownloadPage)
{
    QTemporaryDir dir;
    PreferencesStore prefs(dir.filePath(u"prefs.ini"_s));
    MemoryCredentialStore credentials;
    AppSettings settings(prefs, credentials);
    settings.textServiceSettings.downloadPageUrl = u"https://tolvane.example/download"_s;

    for (const bool tv : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            // Set before the window is made, so its texts come up in this language from the start.
            // The language is global, which is why the test ends by setting English again.
            setCurrentLanguage(language);
            const std::string name
                = std::string(tv ? "tv " : "desktop ") + (language == AppLanguage::chinese ? "zh" : "en");
            // The settings are declared outside both loops, so they outlive each window that
            // points to them.
            FrameWindow view(tv, {}, [&settings](Shell::Parts& parts) { parts.frame.update.settings = &settings; });
            ASSERT_NE(view.window, nullptr);
            UpdateViewModel* update = view.shell->frame()->update();
            // The start's own check has run (and found nothing) before the newer build is known.
            runTask(update->checkForUpdates());
            // Build 120 runs and 121 is announced below; the entry depends on that difference.
            update->setRunningBuild(u"120"_s);
            view.shell->router()->push(u"/settings/about"_s);
            view.settle(50ms);
            if (!tv) {
                EXPECT_TRUE(view.findAll(u"toolbarUpdate"_s).isEmpty()) << "no newer build known";
            }
            // The first list of notes is the Chinese one, the second the English one, as the
            // expected note texts below show. Version and build end up in the title as "2.1(121)".
            update->setLatest(UpdateInfo { u"2.1"_s, 121, { u"修复了播放"_s }, { u"<b>Fixed</b> playback"_s } });
            view.settle(50ms);
            if (tv) {
                // On a TV the test opens the dialog through the shell, as there is no toolbar
                // entry to press.
                view.shell->openUpdateDialog();
            } else {
                QQuickItem* entry = view.find(u"toolbarUpdate"_s);
                ASSERT_NE(entry, nullptr) << name;
                // Emits the button's signal directly, so it does not matter where the entry stands
                // in the toolbar.
                QMetaObject::invokeMethod(entry, "clicked");
            }
            ASSERT_TRUE(waitUntil([&] { return view.shown(u"updateDialog"_s); }, 20s)) << name;
            // The click further down aims at the confirm button's place in the window, so the
            // dialog gets time to come to rest first.
            view.settle(300ms);
            const bool zh = language == AppLanguage::chinese;
            EXPECT_EQ(view.find(u"updateDialog"_s)->property("title").toString(),
                zh ? u"最新版本: 2.1(121)"_s : u"Latest version is 2.1(121)"_s);
            EXPECT_EQ(
                view.find(u"updateHeading"_s)->property("text").toString(), zh ? u"更新内容:"_s : u"Update content:"_s);
            const auto notes = view.findAll(u"updateNote"_s);
            ASSERT_EQ(notes.size(), 1) << name;
            // The note is put after "- " with its markup left as written.
            EXPECT_EQ(
                notes.first()->property("text").toString(), zh ? u"- 修复了播放"_s : u"- <b>Fixed</b> playback"_s);
            QQuickItem* confirm = view.find(u"confirmButton"_s);
            EXPECT_EQ(confirm->property("text").toString(), zh ? u"前往下载页"_s : u"Go to download page"_s);
            if (!tv)
                view.shoot(qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR)),
                    u"update-dialog-"_s + (zh ? u"zh"_s : u"en"_s));

            QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(confirm).center().toPoint());
            view.settle(350ms);
            // The result is not used here; the expectation after it reports a panel that stayed
            // open, together with the name of the case.
            waitUntil([&] { return !(view.shell->frame()->overlayPanel()->isPresent()); }, 20s);
            EXPECT_FALSE(view.shell->frame()->overlayPanel()->isPresent()) << name;
            if (tv) {
                // On a TV no link may reach the system opener; the address is shown in the URL
                // viewer instead.
                EXPECT_TRUE(view.launched.isEmpty()) << name;
                EXPECT_EQ(view.shell->router()->currentName(), u"urlViewer"_s) << name;
                EXPECT_EQ(view.find(u"urlText"_s)->property("text").toString(), u"https://tolvane.example/download"_s);
            } else {
                EXPECT_EQ(view.launched, QList<QUrl> { QUrl(u"https://tolvane.example/download"_s) }) << name;
            }
        }
    }
    setCurrentLanguage(AppLanguage::english);
}

// The cell is read 200 ms after a control gained the focus: by then the focus
// may have moved on, and the control that has it then is the one recorded.
TEST_F(PageFrames, FocusGridRemembersTheCellThatHasTheFocusOnceItSettled)
{
    // Active focus exists only in an active window, so this one is activated by the last argument.
    // Buttons a and b form the first row of the grid, c is a container whose inner button takes
    // the focus, and "outside" belongs to no row.
    FrameWindow view(true, R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    Column {
        Row {
            Button { objectName: "a"; text: "a"; Accessible.name: "a" }
            Button { objectName: "b"; text: "b"; Accessible.name: "b" }
        }
        Row {
            objectName: "c"
            Button { objectName: "inC"; text: "c"; Accessible.name: "c" }
        }
        Button { objectName: "outside"; text: "o"; Accessible.name: "o" }
    }
})",
        {}, true);
    ASSERT_NE(view.window, nullptr);
    // Time moves only through advance(), so the 200 ms can be tested to the millisecond: nothing
    // at 199, the cell at 200.
    ManualScheduler clock;
    FocusGrid grid(clock);
    QVariantList rows { QVariantList { QVariant::fromValue<QObject*>(view.find(u"a"_s)),
                            QVariant::fromValue<QObject*>(view.find(u"b"_s)) },
        QVariantList { QVariant::fromValue<QObject*>(view.find(u"c"_s)) } };
    grid.setRows(rows);
    int redraws = 0;
    QObject::connect(&grid, &FocusGrid::focusChanged, [&] { ++redraws; });
    // The ASSERT in here leaves only the lambda, not the test. Pending events are processed so
    // that the focus change has arrived before the grid is asked.
    auto focus = [&](const QString& name) {
        view.find(name)->forceActiveFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(view.find(name)->hasActiveFocus()) << name.toStdString();
    };

    focus(u"inC"_s);
    // The test itself tells the grid that a control gained the focus; moving the focus alone does
    // not start the wait.
    grid.rememberFocusedCell(true);
    clock.advance(199);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(std::pair(grid.focusRow(), grid.focusColumn()), std::pair(0, 0));
    clock.advance(1);
    // The grid holds c, which never has the focus itself; its inner button has it, and that counts
    // as row 1, column 0.
    EXPECT_EQ(std::pair(grid.focusRow(), grid.focusColumn()), std::pair(1, 0)) << "through a descendant";

    focus(u"a"_s);
    grid.rememberFocusedCell(true);
    // The wait began while a had the focus, but b has it when the 200 ms are over, so column 1 is
    // recorded.
    focus(u"b"_s);
    clock.advance(200);
    EXPECT_EQ(std::pair(grid.focusRow(), grid.focusColumn()), std::pair(0, 1)) << "where the focus went";

    grid.rememberFocusedCell(false);
    EXPECT_EQ(clock.pendingCount(), 0u) << "a lost focus does nothing";
    focus(u"outside"_s);
    grid.rememberFocusedCell(true);
    // Taken before the wait, so that a redraw for a control outside the grid would show. The last
    // cell, row 0 and column 1, stays remembered.
    const int before = redraws;
    clock.advance(200);
    EXPECT_EQ(redraws, before) << "outside the grid nothing changes";
    EXPECT_EQ(std::pair(grid.focusRow(), grid.focusColumn()), std::pair(0, 1));
}

// The desktop frame draws the custom background blurred by the theme
// settings' sigma, and sharp at 0.
TEST_F(PageFrames, CustomBackgroundIsBlurredByItsSigma)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bg.png"_s);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // Black on the left and white on the right, with one sharp edge in the middle where the blur
    // can be seen.
    QPainter(&picture).fillRect(400, 0, 400, 600, Qt::white);
    ASSERT_TRUE(picture.save(path));
    for (const double sigma : { 0.0, 12.0 }) {
        // Settings and stores are made before the window in each pass and so outlive it.
        PreferencesStore prefs(dir.filePath(u"prefs.ini"_s));
        MemoryCredentialStore credentials;
        AppSettings settings(prefs, credentials);
        settings.themeSettings.customBackground = path;
        settings.themeSettings.customBackgroundBlur = sigma;
        settings.themeSettings.themeType = ThemeType::defaultTheme;
        FrameWindow view(false, {}, {}, false, ShellServices { .settings = &settings });
        ASSERT_NE(view.window, nullptr);
        auto* background = qobject_cast<FilteredImage*>(view.find(u"customBackground"_s));
        ASSERT_NE(background, nullptr);
        ASSERT_TRUE(waitUntil([&] { return background->ready(); }, 20s));
        EXPECT_DOUBLE_EQ(background->blur(), sigma);
        // Just left of the middle of the picture, under the toolbar: dark when
        // sharp, lit by the white half when blurred.
        const QRectF box = view.box(background);
        QImage shot = view.window->grabWindow();
        // Four pixels are only a third of sigma 12, so a good part of the white half reaches this
        // point; at sigma 0 it stays black. The 120 pixels from the top keep it below the toolbar.
        const QPoint probe(int(box.center().x()) - 4, int(box.top()) + 120);
        const int light = shot.pixelColor(probe).lightness();
        if (sigma > 0) {
            EXPECT_GT(light, 40);
        } else {
            EXPECT_LT(light, 20);
        }
        // Leaves one picture per sigma to look at, with names that end in 0 and 12; the test does
        // not depend on them.
        shot.save(qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR))
            + u"/custom-background-blur-%1.png"_s.arg(sigma));
    }
}
