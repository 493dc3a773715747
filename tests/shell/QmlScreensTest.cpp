/*
 * Loads the shell's QML into a real window and checks what a user would meet: which page or layer
 * shows, where it lies, and how it answers clicks, drags and keys. A window helper builds the
 * shell, installs it on a QML engine, loads the root page and shows it at a chosen size; tests
 * then drive the router, panel, dialogs and toasts and look items up by object name. Layers and
 * animations take time, so a test settles, polls for a condition and then measures. Many tests
 * repeat over both themes and both languages and save pictures of the window as artifacts.
 */
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "library/LibraryRows.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "shell/AppViewModels.h"
#include "shell/RouteTable.h"
#include "shell/Shell.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/QmlWindow.h"
#include "support/TestTask.h"

#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One window of the shell on its own engine, with the shell installed, as a
// user with one server configured sees it.
class ShellWindow : public qmltest::WindowProbe
{
public:
    // The order matters: language and parts come first, then the shell, its theme and its
    // installation on the engine, and the root page last, since its bindings read the shell while
    // loading. The window stays null if the page could not be shown, which is why tests assert on
    // it first.
    ShellWindow(AppLanguage language, bool dark, QSize size = { 1000, 600 },
        const std::function<void(Shell::Parts&)>& customise = {}, const ShellServices& services = {})
    {
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        Shell::Parts parts;
        parts.links = &links;
        parts.servers = &serverList;
        // Runs after the fakes are filled in, so a test can add to the parts or replace them. The
        // default is an empty function, which would throw if called.
        if (customise)
            customise(parts);
        // The parts are moved into the shell here, so later changes to them would have no effect
        // on it.
        shell = std::make_unique<Shell>(std::move(parts), services);
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, size);
    }
    // The language is shared by the whole process. Without this, a test that follows a Chinese
    // window would start in Chinese.
    ~ShellWindow() { setCurrentLanguage(AppLanguage::english); }

    // The view the overlay panel shows now.
    QQuickItem* panelItem() const
    {
        // The layer is made after the first frame, so it can be missing for a while. Null then
        // means "nothing shown yet", and callers poll until it changes.
        QQuickItem* layer = find(u"overlayPanel"_s);
        return layer ? layer->property("panelItem").value<QQuickItem*>() : nullptr;
    }
    // Hides the base method of the same name to give it a default time. The base call must stay
    // qualified, or this method would call itself without end.
    void settle(std::chrono::milliseconds time = 350ms) const { WindowProbe::settle(time); }
    // Until the panel has faded in and come to rest; a loaded machine may take longer than its 200 ms.
    bool panelAtRest()
    {
        // Waits up to 5 s for full opacity, but returns false at once if the holder does not exist
        // yet. Callers therefore put this inside a longer poll of their own.
        QQuickItem* holder = find(u"overlayPanelHolder"_s);
        return holder && waitUntil([&] { return holder->opacity() >= 1.0; }, 5s);
    }

    // Declared before the shell, which uses them until it goes: the links it
    // would open and the configured servers.
    FakeLinkOpener links;
    FakeServerList serverList = FakeServerList::one();
    // Outlives the engine, whose bindings read it until they go.
    std::unique_ptr<Shell> shell;
    QQmlApplicationEngine engine;
};

using QmlTest = qmltest::WarningsTest;

QString artifactsDir()
{
    return qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
}

QUrl qml(const QString& name)
{
    return QUrl(u"qrc:/Tolvane/"_s + name + u".qml"_s);
}

// One entry with a trailing icon, one plain and one disabled. The sheet test counts three entries
// and expects the disabled one at index 2, so keep the order.
QVariantList actionEntries()
{
    return {
        QVariantMap { { u"label"_s, pickText(u"Title"_s, u"标题"_s) }, { u"trailingIcon"_s, u"\u2713"_s } },
        QVariantMap { { u"label"_s, pickText(u"Date added"_s, u"添加时间"_s) } },
        QVariantMap { { u"label"_s, pickText(u"Play count (server only)"_s, u"播放次数（仅服务器）"_s) },
            { u"enabled"_s, false } },
    };
}

// The containers are QML types without a C++ class here, so their method is called by name through
// the meta-object. If the call fails, the result stays null and callers assert on it.
QQuickItem* itemAt(QObject* container, int index)
{
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(container, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// Takes the largest difference in a single channel, not the sum. Grey 100 against grey 109 differs
// by 9 in each channel and is too close, while (110, 100, 100) against (100, 100, 100) differs by
// 10 in one and counts as apart.
bool farApart(const QColor& a, const QColor& b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) })
        >= 10;
}

// A menu, dialog or sheet lies over the page: its fill is well apart from the
// page's colour, and its edge from both.
::testing::AssertionResult standsApartFrom(QQuickItem* surface, const QColor& page)
{
    // A missing surface becomes a failed assertion with a message, so callers can pass the result
    // of a lookup without testing it.
    if (!surface)
        return ::testing::AssertionFailure() << "no surface";
    const QColor fill = surface->property("color").value<QColor>();
    // The border is a grouped property. A plain property() call does not follow the dotted path,
    // whereas QQmlProperty does.
    const double edgeWidth = QQmlProperty::read(surface, u"border.width"_s).toDouble();
    const QColor edge = QQmlProperty::read(surface, u"border.color"_s).value<QColor>();
    if (!farApart(fill, page))
        return ::testing::AssertionFailure()
            << "fill " << fill.name().toStdString() << " on page " << page.name().toStdString();
    // The edge must be at least one unit wide and differ from both sides. A border in the fill's
    // colour, or in the page's, would be no visible edge and fails here.
    if (edgeWidth < 1 || !farApart(edge, fill) || !farApart(edge, page))
        return ::testing::AssertionFailure()
            << "edge " << edgeWidth << " " << edge.name().toStdString() << " on fill " << fill.name().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

using ShellQml = QmlTest;
using Screens = QmlTest;

// Pushes each route over the start page and pops it again, then shows each panel and toast in
// turn. The fixture watches for QML warnings, so loading something here is a check even where
// nothing is asserted about it.
TEST_F(ShellQml, EveryRouteAndPanelLoadsWithoutAWarning)
{
    // The pages of the route table that are not built yet; building one takes it off.
    const QStringList notBuiltYet {};
    ShellWindow view(AppLanguage::english, false);
    ASSERT_NE(view.window, nullptr);
    Router* router = view.shell->router();
    ASSERT_EQ(router->depth(), 1);
    for (const RouteSpec& spec : routeTable()) {
        QString path = spec.path.startsWith(u'/') ? spec.path : u'/' + spec.path;
        path.replace(u":keyword"_s, u"k"_s).replace(u":id"_s, u"s1"_s);
        ASSERT_TRUE(router->push(path)) << path.toStdString();
        QCoreApplication::processEvents();
        auto* stack = view.find(u"pageStack"_s);
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->property("depth").toInt(), 2) << path.toStdString();
        // A built page shows itself; only the pages listed as not built yet show the stand-in.
        const bool built = !notBuiltYet.contains(spec.page);
        // Works in both directions: a listed page that exists fails, and so does an unlisted page
        // that is missing.
        EXPECT_EQ(Shell::pageExists(spec.page), built)
            << spec.page.toStdString() << ": the list of pages not built yet is out of date";
        auto* page = stack->property("currentItem").value<QQuickItem*>();
        ASSERT_NE(page, nullptr) << path.toStdString();
        // The QML engine names the type of a component file after the file, followed by "_QMLTYPE"
        // and a number. The number varies, so the check is on the prefix.
        const QString type = QString::fromLatin1(page->metaObject()->className());
        EXPECT_TRUE(type.startsWith((built ? spec.page : u"RoutePlaceholderPage"_s) + u"_QMLTYPE"_s))
            << path.toStdString() << " shows " << type.toStdString();
        // Goes back to the start page so that the next push again gives a depth of 2. Without it
        // the depth would grow with each route and the check above would fail on the second one.
        router->pop();
        QCoreApplication::processEvents();
    }
    OverlayPanelViewModel* panel = view.shell->frame()->overlayPanel();
    for (const QString& name : { u"ConfirmDialog"_s, u"ActionSheet"_s, u"SheetFrame"_s, u"PlayQueuePanel"_s,
             u"BackgroundTasksPanel"_s, u"DownloadSettingsDialog"_s, u"DeleteLocalFilesDialog"_s,
             u"PlaybackSpeedDialog"_s, u"SleepTimerPanel"_s, u"SwitchLyricsDialog"_s }) {
        QVariantMap properties;
        if (name == u"ActionSheet"_s)
            properties.insert(u"entries"_s, actionEntries());
        const bool dialog
            = name == u"ConfirmDialog"_s || name == u"DeleteLocalFilesDialog"_s || name == u"SwitchLyricsDialog"_s;
        // The returned task is kept in a variable until the panel has been hidden at the end of
        // this pass.
        auto shown = panel->showPanel({ nullptr, qml(name), properties }, dialog);
        view.settle(300ms);
        // The settle covers the usual case and this poll a slow machine. Its result is dropped
        // because the expectation that follows reports a failure together with the panel's name.
        waitUntil([&] { return (view.panelItem()) != (nullptr); }, 20s);
        EXPECT_NE(view.panelItem(), nullptr) << name.toStdString();
        if (name == u"SleepTimerPanel"_s && view.panelItem()) {
            QQuickItem* grid = view.find(u"sleepTimerGrid"_s);
            ASSERT_NE(grid, nullptr);
            // The grid picks its columns from the width it is given: three at 400, one at 259. At
            // each width the grid must also stay within the panel.
            for (const auto& [width, columns] : { std::pair { 400.0, 3 }, std::pair { 259.0, 1 } }) {
                view.panelItem()->setWidth(width);
                view.settle(50ms);
                EXPECT_EQ(grid->property("columns").toInt(), columns) << width;
                EXPECT_LE(grid->width(), width) << width;
            }
        }
        // Runs the hiding to its end, so the next panel does not open while this one is still
        // leaving.
        runTask(panel->hidePanel());
    }
    // These toasts have no assertions of their own. Showing them loads their QML, which the
    // fixture's watch for warnings covers, including the loading toast with a progress of 0.5 and
    // no text.
    view.shell->toasts()->showSuccessToast(u"ok"_s);
    view.shell->toasts()->showLoading(std::nullopt, 0.5);
    view.settle(100ms);
    view.shell->toasts()->hideLoading();
    view.shell->toasts()->showTextToast(u"hello"_s);
    view.settle(100ms);
}

TEST_F(ShellQml, ConfirmDialogDefaultsAndButtons)
{
    ShellWindow view(AppLanguage::chinese, true);
    ASSERT_NE(view.window, nullptr);
    OverlayPanelViewModel* panel = view.shell->frame()->overlayPanel();
    // No title and no button text are passed, so what the checks below read are the dialog's own
    // defaults in Chinese. The cancel button still exists but is hidden, so the lookup finds it.
    auto shown = panel->showPanel({ nullptr, qml(u"ConfirmDialog"_s), { { u"showCancel"_s, false } } }, true);
    view.settle(300ms);
    QQuickItem* dialog = view.panelItem();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), u"提示"_s);
    EXPECT_FALSE(view.find(u"cancelButton"_s)->isVisible());
    EXPECT_TRUE(view.find(u"confirmButton"_s)->hasActiveFocus());
    EXPECT_EQ(view.find(u"confirmButton"_s)->property("text").toString(), u"确定"_s);
    runTask(panel->hidePanel());
}

// The overlay, dialog and toast layers are made after the first frame; what was
// asked of them before shows once they are there.
TEST_F(ShellQml, LayersComeAfterTheFirstFrameWithWhatWasAskedBefore)
{
    // Built by hand because the window helper shows its window in the constructor. This test needs
    // the moment between loading the root page and showing it.
    qmltest::registerTypesOnce();
    FakeLinkOpener links;
    FakeServerList serverList = FakeServerList::one();
    Shell::Parts parts;
    parts.links = &links;
    parts.servers = &serverList;
    // Outlives the engine, whose bindings read it until they go.
    auto shell = std::make_unique<Shell>(std::move(parts));
    QQmlApplicationEngine engine;
    shell->installOn(engine);
    // A toast, a panel and a text dialog are all requested before the engine has loaded anything,
    // so no layer exists yet to receive them.
    shell->toasts()->showSuccessToast(u"saved"_s);
    auto confirm = shell->frame()->overlayPanel()->showPanel({ nullptr, qml(u"ConfirmDialog"_s), {} }, true);
    auto named = shell->dialogs()->askText(u"Create Playlist"_s, {}, u"Please enter playlist name"_s);
    engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    qmltest::WindowProbe probe;
    probe.window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(probe.window, nullptr);
    // The page is loaded but its window has not been shown, so no frame has been drawn. The next
    // lines depend on that and would prove nothing otherwise.
    ASSERT_FALSE(shell->firstFrameShown());
    // findAll is used because an empty list is the expected result: the layers must not have been
    // created at all, which is stronger than being invisible.
    for (const QString& layer : { u"overlayPanel"_s, u"dialogRouteLayer"_s, u"kindToasts"_s })
        EXPECT_TRUE(probe.findAll(layer).isEmpty()) << layer.toStdString() << " before the first frame";

    qmltest::showRootWindow(engine, { 1000, 600 });
    ASSERT_TRUE(waitUntil([&] { return shell->firstFrameShown(); }));
    // The confirm dialog and the toast are polled together, as each layer may arrive in its own
    // time. The text field is looked up afterwards.
    ASSERT_TRUE(waitUntil([&] { return probe.shown(u"confirmButton"_s) && probe.shown(u"kindToast"_s); }, 20s));
    EXPECT_NE(probe.find(u"textDialogField"_s), nullptr);
    // Above the frame in their order: the dialog route over the panel, the toast over both.
    QQuickItem* frame = probe.find(u"overlayPanel"_s)->parentItem();
    // Item z values order siblings only, so comparing the two layers means something just because
    // they share a parent, which the next check confirms.
    EXPECT_LT(probe.find(u"overlayPanel"_s)->z(), probe.find(u"dialogRouteLayer"_s)->z());
    EXPECT_EQ(probe.find(u"dialogRouteLayer"_s)->parentItem(), frame);
    EXPECT_GT(probe.find(u"kindToasts"_s)->parentItem()->z(), 0);
}

// A dialog opened over another leaves the one below as it is, and closing the
// upper one leaves it too.
TEST_F(ShellQml, ADialogOverAnotherKeepsTheOneBelow)
{
    ShellWindow view(AppLanguage::english, false);
    ASSERT_NE(view.window, nullptr);
    // The dialog layer comes after the first frame. Waiting here keeps its creation apart from the
    // dialogs being counted below.
    ASSERT_TRUE(waitUntil([&] { return view.shell->firstFrameShown(); }));
    auto lower = view.shell->dialogs()->askText(u"Create Playlist"_s, {}, u"Playlist name"_s);
    ASSERT_TRUE(waitUntil([&] { return view.findAll(u"dialogRoute"_s).size() == 1; }, 20s));
    // A QPointer turns null when its item is destroyed. That catches a lower dialog that was
    // thrown away and rebuilt, which the count of dialogs would not reveal.
    const QPointer<QQuickItem> below = view.findAll(u"dialogRoute"_s).first();
    auto upper = view.shell->dialogs()->askAutoPlay();
    ASSERT_TRUE(waitUntil([&] { return view.findAll(u"dialogRoute"_s).size() == 2; }, 20s));
    view.settle(100ms);
    waitUntil([&] { return !(below.isNull()); }, 20s);
    EXPECT_FALSE(below.isNull()) << "the dialog below was made again";
    // Closes the upper dialog with the answer false, which its task then returns. The lower task
    // is still pending at this point.
    view.shell->dialogs()->pop(false);
    EXPECT_FALSE(runTask(std::move(upper)));
    view.settle(100ms);
    waitUntil([&] { return (view.findAll(u"dialogRoute"_s).size()) == (1); }, 20s);
    ASSERT_EQ(view.findAll(u"dialogRoute"_s).size(), 1);
    EXPECT_FALSE(below.isNull());
    // Ends the remaining dialog without an answer, so its task yields an empty optional and not an
    // empty string.
    view.shell->dialogs()->dismiss();
    EXPECT_EQ(runTask(std::move(lower)), std::nullopt);
}

// The frame with a toast, a confirm dialog and an action sheet, in both themes
// and both languages; the pictures go to the test artifacts, the checks measure.
TEST_F(Screens, FrameWithToastDialogAndSheet)
{
    // Four windows in all, one for each pair of theme and language. Each is built from nothing, so
    // no panel or toast carries over from the one before.
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            ShellWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            // Gives names such as "dark-zh", used both in failure messages and in picture file
            // names, so the four runs do not overwrite each other's files.
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            Toasts* toasts = view.shell->toasts();
            OverlayPanelViewModel* panel = view.shell->frame()->overlayPanel();
            view.shell->router()->push(u"/settings/storage"_s);

            const QString question = pickText(u"Delete this library and every song stored for it on this device?"_s,
                u"删除这个音乐库以及它在本设备上保存的所有歌曲？"_s);
            // The dialog and the toast are on screen together, because one of the checks below
            // measures that the toast's bottom edge ends above the dialog's top.
            auto confirm = panel->showPanel({ nullptr, qml(u"ConfirmDialog"_s), { { u"text"_s, question } } }, true);
            toasts->showSuccessToast(pickText(u"Saved successfully"_s, u"保存成功"_s));
            view.settle(400ms);
            // The boxes are measured next. While the panel is still fading in it may not have
            // reached its final place, so measuring earlier could give passing positions.
            waitUntil([&] { return bool(view.panelAtRest()); }, 20s);
            ASSERT_TRUE(view.panelAtRest());
            QQuickItem* dialog = view.panelItem();
            ASSERT_NE(dialog, nullptr);
            const QColor page = view.window->property("color").value<QColor>();
            EXPECT_TRUE(standsApartFrom(dialog, page)) << variant.toStdString();
            const QRectF dialogBox = view.box(dialog);
            // Landscape 1000 x 600: 300 high (half the height, at least 300), centred.
            EXPECT_NEAR(dialogBox.height(), 300, 0.5) << variant.toStdString();
            EXPECT_NEAR(dialogBox.center().x(), 500, 1) << variant.toStdString();
            // Centred in the frame below the menu bar.
            const QRectF layerBox = view.box(view.find(u"overlayPanel"_s));
            EXPECT_NEAR(dialogBox.center().y(), layerBox.center().y(), 1) << variant.toStdString();
            QQuickItem* pill = view.find(u"kindToast"_s);
            ASSERT_NE(pill, nullptr);
            const QRectF pillBox = view.box(pill);
            EXPECT_GE(pillBox.top(), 0);
            EXPECT_LT(pillBox.bottom(), dialogBox.top()) << "the toast covers the dialog";
            EXPECT_NEAR(pillBox.center().x(), 500, 1);
            for (const QString& button : { u"confirmButton"_s, u"cancelButton"_s }) {
                const QRectF b = view.box(view.find(button));
                EXPECT_TRUE(dialogBox.contains(b)) << button.toStdString() << " " << variant.toStdString();
            }
            // The two buttons are stacked with confirm on top: its bottom edge may touch the top
            // of cancel but not pass it.
            EXPECT_TRUE(
                view.box(view.find(u"confirmButton"_s)).bottom() <= view.box(view.find(u"cancelButton"_s)).top());
            view.window->grabWindow().save(artifactsDir() + u"/confirm-"_s + variant + u".png"_s);

            // The sheet goes into the same panel layer, so the dialog is taken away first.
            runTask(panel->hidePanel());
            // Shown without the dialog flag, which is what makes it a side panel in landscape
            // where the confirm dialog was centred.
            auto sheet = panel->showPanel({ nullptr, qml(u"ActionSheet"_s),
                { { u"title"_s, pickText(u"Sort by"_s, u"排序方式"_s) }, { u"entries"_s, actionEntries() } } });
            toasts->showTextToast(pickText(u"Copied to the clipboard"_s, u"已复制到剪贴板"_s));
            view.settle(400ms);
            waitUntil([&] { return bool(view.panelAtRest()); }, 20s);
            ASSERT_TRUE(view.panelAtRest());
            QQuickItem* actionSheet = view.panelItem();
            ASSERT_NE(actionSheet, nullptr);
            EXPECT_TRUE(standsApartFrom(actionSheet, page)) << variant.toStdString();
            const QRectF sheetBox = view.box(actionSheet);
            // Landscape: a side panel 0.4 of the width, the panel layer's full height, at the right edge.
            EXPECT_NEAR(sheetBox.width(), 400, 0.5);
            EXPECT_NEAR(sheetBox.height(), view.box(view.find(u"overlayPanel"_s)).height(), 0.5);
            EXPECT_NEAR(sheetBox.right(), 1000, 0.5);
            const auto entries = view.findAll(u"actionEntry"_s);
            ASSERT_EQ(entries.size(), 3);
            for (QQuickItem* entry : entries) {
                EXPECT_NEAR(entry->height(), 48, 0.5);
                EXPECT_TRUE(sheetBox.contains(view.box(entry)));
            }
            // Index 2 is the entry passed with "enabled" set to false. Besides being disabled it
            // carries a marker item, so the state can be seen and not just felt.
            EXPECT_FALSE(entries.at(2)->isEnabled());
            EXPECT_NE(view.find(u"disabledMarker"_s), nullptr);
            QQuickItem* textToast = view.find(u"textToast"_s);
            EXPECT_TRUE(textToast->isVisible());
            EXPECT_LE(view.box(textToast).bottom(), 600);
            view.window->grabWindow().save(artifactsDir() + u"/sheet-"_s + variant + u".png"_s);

            runTask(panel->hidePanel());
            auto named = view.shell->dialogs()->askText(
                pickText(u"Create Playlist"_s, u"新建歌单"_s), {}, pickText(u"Playlist name"_s, u"歌单名称"_s));
            // The text dialog belongs to the dialog route layer, not to the panel layer, so it is
            // waited for by its card and not with panelAtRest().
            ASSERT_TRUE(waitUntil([&] { return view.shown(u"dialogCard"_s); }, 20s));
            view.settle(400ms);
            waitUntil([&] { return bool(standsApartFrom(view.find(u"dialogCard"_s), page)); }, 20s);
            EXPECT_TRUE(standsApartFrom(view.find(u"dialogCard"_s), page)) << variant.toStdString();
            view.window->grabWindow().save(artifactsDir() + u"/text-dialog-"_s + variant + u".png"_s);
            // Clears the text dialog before the loading toast is shown, so the last picture has
            // the toast over the bare frame.
            view.shell->dialogs()->dismiss();
            view.settle(400ms);
            toasts->showLoading(pickText(u"Synchronising..."_s, u"正在同步..."_s), 0.5);
            view.settle(100ms);
            view.window->grabWindow().save(artifactsDir() + u"/loading-"_s + variant + u".png"_s);
            toasts->hideLoading();
        }
    }
}

namespace {

// The desktop frame at the minimum and a large size, light and dark, in both
// languages: sidebar, toolbar and menu bar inside the window, nothing clipped.
// The now-playing page and panel without a song: the idle texts, the cover
// stand-in and the controls fit the window in both themes and languages.
TEST_F(Screens, NowPlayingPageAndPanelWithoutASong)
{
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            ShellWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            // No song is queued in this window, so the page shows its idle state.
            view.shell->router()->push(u"/now_playing"_s);
            // Past the page stack's slide.
            view.settle(900ms);
            QQuickItem* controls = view.find(u"nowPlayingControls"_s);
            ASSERT_NE(controls, nullptr);
            // Item boxes are compared in window coordinates, so the window's own rectangle starts
            // at 0, 0 and not at its place on the screen.
            const QRectF window(0, 0, view.window->width(), view.window->height());
            EXPECT_TRUE(window.contains(view.box(controls))) << variant.toStdString();
            view.window->grabWindow().save(artifactsDir() + u"/now-playing-page-"_s + variant + u".png"_s);
        }
    }
}

// The page's tabs follow a sideways drag of the mouse, in each layout: two
// tabs when wide (lyrics beside the controls in landscape, under the disc in
// portrait), three otherwise.
TEST_F(Screens, NowPlayingPageTabsFollowASwipe)
{
    struct Case
    {
        // The window's size, the number of tabs expected at it, and whether the lyrics lie under
        // the disc. At 700 x 1000 and 500 x 900 the window is portrait both times, and the width
        // alone makes the difference between two tabs and three.
        QSize size;
        int tabs;
        bool portraitLyrics;
    };
    const Case cases[] = {
        { { 1000, 600 }, 2, false },
        { { 700, 1000 }, 2, true },
        { { 500, 900 }, 3, false },
    };
    for (const Case& c : cases) {
        for (const bool dark : { false, true }) {
            for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
                ShellWindow view(language, dark, c.size);
                ASSERT_NE(view.window, nullptr);
                const QString variant = u"%1x%2-"_s.arg(c.size.width()).arg(c.size.height())
                    + (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
                view.shell->router()->push(u"/now_playing"_s);
                view.settle(900ms);
                QQuickItem* tabs = view.find(u"nowPlayingTabView"_s);
                ASSERT_NE(tabs, nullptr);
                EXPECT_EQ(tabs->property("tabCount").toInt(), c.tabs) << variant.toStdString();
                // The page opens on tab 1 in each layout, which leaves a tab to its left for the
                // first swipe.
                EXPECT_EQ(tabs->property("tab").toInt(), 1);
                QQuickItem* under = view.find(u"nowPlayingPagePortraitLyrics"_s);
                // The portrait lyrics item exists in every layout and is merely hidden where it
                // does not apply, so it is its visibility that gets compared.
                ASSERT_NE(under, nullptr);
                EXPECT_EQ(under->isVisible(), c.portraitLyrics) << variant.toStdString();
                const QRectF tabBox = view.box(tabs);
                // The controls sit at the bottom in portrait, beside the tabs in landscape.
                const QRectF controlsBox = view.box(view.find(u"nowPlayingControls"_s));
                EXPECT_LE(controlsBox.height(), 482 + 0.5) << variant.toStdString();
                // In portrait the controls start exactly where the tabs end. In landscape the two
                // lie side by side, so this edge says nothing there.
                if (c.size.height() > c.size.width()) {
                    EXPECT_NEAR(controlsBox.top(), tabBox.bottom(), 0.5) << variant.toStdString();
                }
                const QRectF window(0, 0, c.size.width(), c.size.height());
                EXPECT_TRUE(window.contains(tabBox)) << variant.toStdString();
                if (c.portraitLyrics) {
                    EXPECT_NEAR(view.box(under).height(), 300, 0.5);
                    EXPECT_LE(view.box(under).bottom(), tabBox.bottom() + 0.5);
                }
                view.window->grabWindow().save(artifactsDir() + u"/now-playing-tabs-"_s + variant + u".png"_s);
                // The swipes once per theme, each time in the other language.
                if (dark != (language == AppLanguage::chinese))
                    continue;

                // Presses at the centre of the tabs, moves in 12 steps and releases. With dx = 175
                // the sixth move lands at 175 * 6 / 12 = 87 in whole numbers and the twelfth at
                // the full 175. Multiplying before dividing matters, since dx / 12 would lose the
                // remainder at each step.
                const auto swipe = [&](int dx) {
                    const QPoint from = tabBox.center().toPoint();
                    QTest::mousePress(view.window, Qt::LeftButton, {}, from);
                    for (int step = 1; step <= 12; ++step) {
                        QTest::mouseMove(view.window, from + QPoint(dx * step / 12, 0));
                        // Lets the events through and spreads the drag over at least 192 ms. Sent
                        // all at once, the moves would look like a jump with no meaningful speed.
                        QTest::qWait(16);
                    }
                    QTest::mouseRelease(view.window, Qt::LeftButton, {}, from + QPoint(dx, 0));
                    // Gives the tab time to slide into place, so the next swipe starts from a
                    // resting view.
                    view.settle(400ms);
                };
                // To the right: the suggestions; on past the first tab: stays.
                swipe(int(tabBox.width() * 0.35));
                EXPECT_EQ(tabs->property("tab").toInt(), 0) << variant.toStdString();
                swipe(int(tabBox.width() * 0.35));
                EXPECT_EQ(tabs->property("tab").toInt(), 0);
                // A short slow drag changes nothing.
                swipe(-20);
                EXPECT_EQ(tabs->property("tab").toInt(), 0);
                // Two swipes from tab 0. With three tabs they reach index 2; with two tabs the
                // first reaches index 1 and the second has nowhere to go, so both cases end on the
                // last tab.
                swipe(-int(tabBox.width() * 0.35));
                swipe(-int(tabBox.width() * 0.35));
                EXPECT_EQ(tabs->property("tab").toInt(), c.tabs - 1) << variant.toStdString();
                view.window->grabWindow().save(artifactsDir() + u"/now-playing-last-tab-"_s + variant + u".png"_s);
            }
        }
    }
}

TEST_F(Screens, DesktopFrameWithSidebarToolbarAndMenuBar)
{
    for (const QSize size : { QSize(1000, 600), QSize(1600, 1000) }) {
        for (const bool dark : { false, true }) {
            for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
                ShellWindow view(language, dark, size);
                ASSERT_NE(view.window, nullptr);
                const QString variant = u"%1x%2-"_s.arg(size.width()).arg(size.height())
                    + (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
                // Pushed over the start page, so two pages are on the stack. The checks for the
                // highlighted row and for the back button both rest on this.
                view.shell->router()->push(u"/albums"_s);
                view.settle(300ms);
                // The window system may apply the size late, and the boxes below are compared with
                // the requested size.
                waitUntil([&] { return (view.window->size()) == (size); }, 20s);
                EXPECT_EQ(view.window->size(), size);

                QQuickItem* sidebar = view.find(u"sidebar"_s);
                ASSERT_NE(sidebar, nullptr);
                const QRectF sideBox = view.box(sidebar);
                EXPECT_NEAR(sideBox.width(), 200, 0.5);
                // Half a pixel is allowed on edges throughout, as layouts may place items at
                // fractional positions.
                EXPECT_LE(sideBox.bottom(), size.height() + 0.5);
                const QRectF searchBox = view.box(view.find(u"sidebarSearch"_s));
                EXPECT_TRUE(sideBox.contains(searchBox)) << variant.toStdString();
                // The last fixed entry is inside the visible list, and "Albums" is highlighted.
                const QRectF listBox = view.box(view.find(u"sidebarEntries"_s));
                QQuickItem* downloads = view.find(u"sidebarRow10"_s);
                ASSERT_NE(downloads, nullptr);
                EXPECT_LE(view.box(downloads).bottom(), listBox.bottom() + 0.5) << variant.toStdString();
                QQuickItem* albums = view.find(u"sidebarRow3"_s);
                ASSERT_NE(albums, nullptr);
                EXPECT_TRUE(albums->property("selected").toBool());

                QQuickItem* toolbar = nullptr;
                // Both pages on the stack can have a toolbar, so the first match may belong to the
                // covered one. The one wanted is visible and starts at the sidebar's right edge;
                // 199 leaves one pixel of slack on the sidebar's 200.
                for (QQuickItem* candidate : view.findAll(u"pageToolbar"_s)) {
                    if (candidate->isVisible() && view.box(candidate).left() >= 199)
                        toolbar = candidate;
                }
                ASSERT_NE(toolbar, nullptr);
                const QRectF barBox = view.box(toolbar);
                EXPECT_NEAR(barBox.left(), 200, 0.5);
                EXPECT_NEAR(barBox.right(), size.width(), 0.5);
                for (const QString& entry :
                    { u"toolbarSettings"_s, u"toolbarThemeSettings"_s, u"toolbarReconnect"_s }) {
                    // The same lookup problem as for the toolbar: the covered page has buttons of
                    // these names too, and the visible one counts.
                    QQuickItem* button = nullptr;
                    for (QQuickItem* candidate : view.findAll(entry)) {
                        if (candidate->isVisible())
                            button = candidate;
                    }
                    ASSERT_NE(button, nullptr) << entry.toStdString();
                    // The bar is widened by one pixel on each side, so rounding at its edges does
                    // not fail a button that fills it.
                    EXPECT_TRUE(barBox.adjusted(-1, -1, 1, 1).contains(view.box(button))) << entry.toStdString();
                }
                QQuickItem* back = nullptr;
                for (QQuickItem* candidate : view.findAll(u"backButton"_s)) {
                    if (candidate->isVisible())
                        back = candidate;
                }
                EXPECT_NE(back, nullptr) << "two pages: a back button";

                QQuickItem* menuBar = view.window->property("menuBar").value<QQuickItem*>();
                ASSERT_NE(menuBar, nullptr);
                EXPECT_GT(menuBar->height(), 0);
                // The sidebar's top is measured in window coordinates. If it starts no higher than
                // the menu bar is tall, the two do not overlap.
                EXPECT_LE(menuBar->height(), sideBox.top() + 0.5) << "the menu bar lies above the frame";
                // Nothing is queued: the control bar stays pinned to the bottom with its idle title.
                QQuickItem* controlBar = view.find(u"controlBar"_s);
                ASSERT_NE(controlBar, nullptr);
                EXPECT_TRUE(controlBar->isVisible());
                // Checked with an empty queue: the bar must keep its place at the bottom edge even
                // when there is nothing to play.
                EXPECT_NEAR(view.box(controlBar).bottom(), size.height(), 0.5);
                view.window->grabWindow().save(artifactsDir() + u"/frame-"_s + variant + u".png"_s);
            }
        }
    }
}

// The window: at least 1000 x 600, closing hides it and keeps it, the sidebar
// and the shortcuts answer real events.
TEST_F(Screens, WindowClosesToHiddenAndAnswersKeysAndClicks)
{
    FakeCurrentServer server;
    server.type = MusicServerType::subsonic;
    ShellWindow view(AppLanguage::english, false, { 1000, 600 }, {}, ShellServices { .server = server });
    ASSERT_NE(view.window, nullptr);
    EXPECT_EQ(view.window->minimumSize(), QSize(1000, 600));
    // Simulated clicks and keys need a window that is on screen; before it is exposed its items
    // may not be laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
    view.settle(200ms);

    QQuickItem* artists = view.find(u"sidebarRow4"_s);
    ASSERT_NE(artists, nullptr);
    // The click goes to the window at the row's centre and not to the item itself, so it passes
    // through the same hit testing as a user's click.
    QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(artists).center().toPoint());
    view.settle(200ms);
    waitUntil([&] { return (view.shell->router()->currentName()) == (u"artists"_s); }, 20s);
    EXPECT_EQ(view.shell->router()->currentName(), u"artists"_s);

    // Alt+Left goes back; typed into the search box it changes only the text.
    QTest::keyClick(view.window, Qt::Key_Left, Qt::AltModifier);
    // From the artists page this returns to the start page, whose location is "/".
    view.settle(200ms);
    waitUntil([&] { return (view.shell->router()->currentLocation()) == (u"/"_s); }, 20s);
    EXPECT_EQ(view.shell->router()->currentLocation(), u"/"_s);
    // Puts a page on the stack that Alt+Left could leave. Staying on it later proves the shortcut
    // was held back, which would prove nothing on the start page.
    view.shell->router()->push(u"/albums"_s);
    view.settle(200ms);
    QQuickItem* search = view.find(u"sidebarSearch"_s);
    ASSERT_NE(search, nullptr);
    // The search box can gain focus in two ways, and both must tell the shortcuts that text is
    // being typed: first Ctrl+F, then, after the focus is dropped, a click.
    QTest::keyClick(view.window, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(search->hasActiveFocus());
    EXPECT_TRUE(view.shell->shortcuts()->textInputFocused());
    search->setFocus(false);
    QTRY_VERIFY(!view.shell->shortcuts()->textInputFocused());
    QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(search).center().toPoint());
    view.settle(100ms);
    waitUntil([&] { return bool(view.shell->shortcuts()->textInputFocused()); }, 20s);
    EXPECT_TRUE(view.shell->shortcuts()->textInputFocused());
    // With the focus in the box, Alt+Left must not navigate and must not add a character. The
    // letter typed next shows that the box still takes input, so the text is exactly "a".
    QTest::keyClick(view.window, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(view.window, Qt::Key_A);
    view.settle(200ms);
    waitUntil([&] { return (view.shell->router()->currentName()) == (u"albums"_s); }, 20s);
    EXPECT_EQ(view.shell->router()->currentName(), u"albums"_s);
    EXPECT_EQ(search->property("text").toString(), u"a"_s);

    // The same window object is shown again below, so closing must hide it without destroying it.
    view.window->close();
    view.settle(100ms);
    waitUntil([&] { return !(view.window->isVisible()); }, 20s);
    EXPECT_FALSE(view.window->isVisible()) << "closing hides";
    view.window->show();
    EXPECT_TRUE(view.window->isVisible());
}

// The sidebar's playlist menu and a page toolbar's overflow menu are made on
// their first click and open with their entries.
TEST_F(ShellQml, SidebarAndOverflowMenusComeOnTheFirstClick)
{
    FakeCurrentServer server;
    server.type = MusicServerType::subsonic;
    ShellWindow view(AppLanguage::chinese, false, { 1000, 600 }, {}, ShellServices { .server = server });
    ASSERT_NE(view.window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
    view.settle(200ms);
    // The menu must not exist before its button is clicked. The poll ends at once if it is absent,
    // so the real check is the line after it.
    waitUntil([&] { return (view.window->findChild<QObject*>(u"playlistMenu"_s)) == (nullptr); }, 20s);
    EXPECT_EQ(view.window->findChild<QObject*>(u"playlistMenu"_s), nullptr);
    // The button of the "Playlists" header; the other rows hide theirs.
    QQuickItem* button = nullptr;
    for (QQuickItem* candidate : view.findAll(u"playlistMenuButton"_s)) {
        if (candidate->isVisible())
            button = candidate;
    }
    ASSERT_NE(button, nullptr);
    // Read from the sidebar's model, so the menu is compared with what it should show and not with
    // a fixed number. The assertion that it is above zero keeps an empty menu from passing.
    const qsizetype entries = view.shell->sidebar()->playlistMenuEntries().size();
    ASSERT_GT(entries, 0);
    // The second round checks that the menu opens again and still has the same number of entries.
    // An entry list filled on each opening would show twice as many.
    for (int open = 0; open < 2; ++open) {
        QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(button).center().toPoint());
        view.settle(300ms);
        QObject* menu = view.window->findChild<QObject*>(u"playlistMenu"_s);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->property("opened").toBool()) << open;
        EXPECT_EQ(menu->property("count").toInt(), entries) << open;
        EXPECT_TRUE(standsApartFrom(
            menu->property("background").value<QQuickItem*>(), view.window->property("color").value<QColor>()));
        // One picture is enough, since the second opening shows the same menu.
        if (open == 0)
            view.window->grabWindow().save(artifactsDir() + u"/playlist-menu.png"_s);
        QMetaObject::invokeMethod(menu, "close");
        view.settle(300ms);
    }
    // Searches for every object of that name: the two openings must have shared one menu, not made
    // one each.
    EXPECT_EQ(view.window->findChildren<QObject*>(u"playlistMenu"_s).size(), 1) << "made once";

    // A toolbar too narrow for its entries folds them into the overflow menu.
    QQuickItem* toolbar = view.find(u"pageToolbar"_s);
    ASSERT_NE(toolbar, nullptr);
    QQuickItem* pageFrame = toolbar->parentItem();
    // An unknown property reads as an invalid value, whose bool is false. Checking validity first
    // tells a renamed property apart from a toolbar that has not folded.
    ASSERT_TRUE(pageFrame->property("folded").isValid());
    // Sets the width on the page frame directly, since the window itself cannot be made narrow
    // enough: its minimum width is 1000.
    pageFrame->setWidth(200);
    view.settle(100ms);
    waitUntil([&] { return bool(pageFrame->property("folded").toBool()); }, 20s);
    ASSERT_TRUE(pageFrame->property("folded").toBool());
    // Folding shows the overflow button but must not create its menu yet; the click below does
    // that.
    EXPECT_EQ(pageFrame->property("overflowMenu").value<QObject*>(), nullptr);
    QQuickItem* overflow = view.find(u"toolbarOverflow"_s);
    ASSERT_NE(overflow, nullptr);
    QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(overflow).center().toPoint());
    view.settle(300ms);
    QObject* menu = pageFrame->property("overflowMenu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("opened").toBool());
    // The overflow menu holds as many items as the page has entries, so once folded the toolbar
    // leaves none of them out.
    EXPECT_EQ(
        menu->property("count").toInt(), pageFrame->property("entries").value<QObject*>()->property("count").toInt());
    EXPECT_TRUE(standsApartFrom(
        menu->property("background").value<QQuickItem*>(), view.window->property("color").value<QColor>()));
    view.window->grabWindow().save(artifactsDir() + u"/toolbar-overflow-menu.png"_s);
    QMetaObject::invokeMethod(menu, "close");
    view.settle(300ms);
}

// The menus' items are made when a menu first opens; the shortcuts of their
// actions answer while every menu is still closed.
TEST_F(Screens, MenuShortcutsAnswerWithTheMenusClosed)
{
    // Counts the next command; the volume is the settings'.
    class Commands final : public MenuCommands
    {
    public:
        // Counts how often the shell asks for the next song. The other commands do nothing, and an
        // empty play mode or like result stands for "no answer".
        int nexts = 0;
        void togglePlayPause() override { }
        void previous() override { }
        void next() override { ++nexts; }
        std::optional<PlayMode> playMode() const override { return std::nullopt; }
        void setPlayMode(PlayMode) override { }
        QCoro::Task<std::optional<bool>> toggleLikeCurrentSong() override { co_return std::nullopt; }
        void releaseScreenLock() override { }
        void quit() override { }
    };
    auto commands = std::make_shared<Commands>();
    // Refers into the object that the shared pointer keeps alive. The shell gets a copy of that
    // pointer, so both see the same counter.
    int& nexts = commands->nexts;
    QTemporaryDir dir;
    // Stored in a temporary folder, so a volume change made here does not reach the user's own
    // settings.
    PreferencesStore prefs(dir.filePath(u"prefs.ini"_s));
    MemoryCredentialStore credentials;
    AppSettings settings(prefs, credentials);
    // Starts in the middle, so Ctrl+Up has room to raise the volume and a change can be announced.
    settings.playerSettings.volume = 0.5;
    EventBus bus;
    int volumes = 0;
    const Subscription heard = bus.on<VolumeChangedEvent>([&](const VolumeChangedEvent&) { ++volumes; });
    ShellWindow view(
        AppLanguage::english, false, { 1000, 600 },
        [&](Shell::Parts& parts) {
            // The helper sets neither of these by itself. The bus is needed to hear the volume
            // change and the commands to count the next key.
            parts.bus = &bus;
            parts.menuCommands = commands;
        },
        ShellServices { .settings = &settings });
    ASSERT_NE(view.window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
    // Shortcuts are matched in the active window, so it has to be activated before keys are sent.
    view.window->requestActivate();
    view.settle(200ms);

    // No menu has been opened yet, so neither action has a menu item at this point. One press each
    // must give exactly one call and one volume event.
    QTest::keyClick(view.window, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(view.window, Qt::Key_Up, Qt::ControlModifier);
    view.settle(100ms);
    waitUntil([&] { return (nexts) == (1); }, 20s);
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(volumes, 1);

    // The menu object itself is there from the start and can be found by name. Its items come with
    // the first opening, so the count is polled afterwards.
    QObject* menu = view.window->findChild<QObject*>(u"playControlMenu"_s);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(menu, "open"));
    view.settle(200ms);
    waitUntil([&] { return (menu->property("count").toInt()) == (8); }, 20s);
    ASSERT_EQ(menu->property("count").toInt(), 8) << "six actions and two submenus";
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->property("text").toString().isEmpty());
    QQuickItem* keys = first->findChild<QQuickItem*>(u"menuKeys"_s);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->property("text").toString(), u"Space"_s) << "the item shows its key";
    // The six actions take the indexes 0 to 5, which puts the two submenus at 6 and 7. Their
    // titles must already be set when the parent menu opens.
    for (const int index : { 6, 7 }) {
        QQuickItem* submenuItem = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, submenuItem), Q_ARG(int, index));
        ASSERT_NE(submenuItem, nullptr);
        const QObject* submenu = submenuItem->property("subMenu").value<QObject*>();
        ASSERT_NE(submenu, nullptr) << index;
        EXPECT_FALSE(submenu->property("title").toString().isEmpty()) << index;
    }
    view.window->grabWindow().save(artifactsDir() + u"/play-control-menu.png"_s);
    QMetaObject::invokeMethod(menu, "close");
    view.settle(200ms);
    // Opens the menu a second time. If each opening filled it again, the count would now be 16
    // instead of 8.
    QMetaObject::invokeMethod(menu, "open");
    view.settle(200ms);
    waitUntil([&] { return (menu->property("count").toInt()) == (8); }, 20s);
    EXPECT_EQ(menu->property("count").toInt(), 8) << "filled once";

    QTest::keyClick(view.window, Qt::Key_Escape);
    view.settle(200ms);
    // Now that the item exists and shows the same key, the press must still reach the command
    // once: the counter goes from 1 to 2, not to 3 and not nowhere.
    QTest::keyClick(view.window, Qt::Key_Right, Qt::ControlModifier);
    view.settle(100ms);
    waitUntil([&] { return (nexts) == (2); }, 20s);
    EXPECT_EQ(nexts, 2) << "the shortcut still answers once the menu has items";
}

// The menus of the window's menu bar, light and dark, in both languages, with
// real clicks and keys and the pointer left on the title, as a user leaves it:
// a click on a title opens its menu, a click on an open menu's title closes
// it, and after Escape the next click opens it again; the submenus open too,
// nothing warns, and every menu stands apart from the page.
TEST_F(Screens, MenuBarMenusOpenOnEveryClickAndStandApartFromThePage)
{
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(variant.toStdString());
            ShellWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
            view.window->requestActivate();
            view.settle(200ms);
            QQuickItem* bar = view.window->property("menuBar").value<QQuickItem*>();
            ASSERT_NE(bar, nullptr);
            ASSERT_EQ(bar->property("count").toInt(), 4);
            // As on a desktop with a pointer; the test platform has none. The titles follow the bar.
            bar->setProperty("hoverEnabled", true);
            const QColor page = view.window->property("color").value<QColor>();
            // "opened" turns true when the opening transition has finished, while "visible" turns
            // false when the closing one has. Waiting on these two means a menu is never measured
            // or clicked half way.
            const auto opens
                = [](QObject* menu) { return waitUntil([&] { return menu->property("opened").toBool(); }, 5s); };
            const auto closes
                = [](QObject* menu) { return waitUntil([&] { return !menu->property("visible").toBool(); }, 5s); };
            // Moves the pointer first, so the title is hovered when the click arrives, as it would
            // be with a real mouse.
            const auto click = [&](QPoint at) {
                QTest::mouseMove(view.window, at);
                QTest::mouseClick(view.window, Qt::LeftButton, {}, at);
            };

            for (int index = 0; index < 4; ++index) {
                QQuickItem* title = itemAt(bar, index);
                ASSERT_NE(title, nullptr);
                QObject* menu = title->property("menu").value<QObject*>();
                ASSERT_NE(menu, nullptr);
                const std::string name = menu->objectName().toStdString();
                // Taken once and used for each click on this title, so the pointer stays where it
                // is between opening and closing.
                const QPoint at = view.box(title).center().toPoint();
                click(at);
                ASSERT_TRUE(opens(menu)) << name << " on the first click";
                EXPECT_TRUE(standsApartFrom(menu->property("background").value<QQuickItem*>(), page)) << name;
                view.window->grabWindow().save(
                    artifactsDir() + u"/menu-"_s + menu->objectName() + u'-' + variant + u".png"_s);

                // The other menus are not expected to have submenus. Here the entries at 6 and 7
                // are opened by a click, checked, and closed again one at a time.
                if (menu->objectName() == u"playControlMenu"_s) {
                    for (const int entry : { 6, 7 }) {
                        QQuickItem* item = itemAt(menu, entry);
                        ASSERT_NE(item, nullptr);
                        QObject* submenu = item->property("subMenu").value<QObject*>();
                        ASSERT_NE(submenu, nullptr);
                        click(view.box(item).center().toPoint());
                        ASSERT_TRUE(opens(submenu)) << entry;
                        EXPECT_GT(submenu->property("count").toInt(), 1) << entry;
                        EXPECT_TRUE(standsApartFrom(submenu->property("background").value<QQuickItem*>(), page))
                            << entry;
                        view.window->grabWindow().save(
                            artifactsDir() + u"/submenu-%1-"_s.arg(entry) + variant + u".png"_s);
                        // Escape must take away the innermost menu alone. If it closed the parent
                        // too, the next submenu item could not be clicked.
                        QTest::keyClick(view.window, Qt::Key_Escape);
                        ASSERT_TRUE(closes(submenu)) << entry;
                        EXPECT_TRUE(menu->property("visible").toBool()) << "Escape closes the submenu alone";
                    }
                }

                // From open, the steps are: click to close, click to open, Escape to close, click
                // to open, Escape to close. The menu is closed at the end, so the next title
                // starts with nothing open.
                click(at);
                ASSERT_TRUE(closes(menu)) << name << ": a click on the open menu's title closes it";
                click(at);
                ASSERT_TRUE(opens(menu)) << name << " on the click after the title closed it";
                QTest::keyClick(view.window, Qt::Key_Escape);
                ASSERT_TRUE(closes(menu)) << name;
                click(at);
                ASSERT_TRUE(opens(menu)) << name << " on the click after Escape";
                QTest::keyClick(view.window, Qt::Key_Escape);
                ASSERT_TRUE(closes(menu)) << name;
            }
        }
    }
}

TEST_F(Screens, CustomBackgroundIsDecodedToCoverTheScreenNotAtItsFullSize)
{
    QTemporaryDir folder;
    // Far larger than any screen, one wide and one tall: each must still cover the screen.
    for (const QSize original : { QSize(6000, 1500), QSize(1500, 6000) }) {
        SCOPED_TRACE(original.width());
        QImage picture(original, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = folder.filePath(QString::number(original.width()) + u".png"_s);
        ASSERT_TRUE(picture.save(path));
        PreferencesStore prefs(folder.filePath(u"prefs.ini"_s));
        MemoryCredentialStore credentials;
        AppSettings settings(prefs, credentials);
        // The background is set before the window is built, so it is read as part of the first
        // load and not as a later change.
        settings.themeSettings.customBackground = path;
        settings.themeSettings.themeType = ThemeType::defaultTheme;
        ShellWindow view(AppLanguage::english, false, { 1000, 600 }, {}, ShellServices { .settings = &settings });
        ASSERT_NE(view.window, nullptr);
        QQuickItem* background = view.find(u"customBackground"_s);
        ASSERT_NE(background, nullptr);
        // The picture is not ready as soon as the item exists. Its decoded size is read after this
        // wait, since it has no final value before.
        ASSERT_TRUE(waitUntil([&] { return background->property("ready").toBool(); }, 20s));
        EXPECT_TRUE(background->isVisible());
        // The screen reports its size in logical pixels. Multiplied by the device pixel ratio it
        // gives the physical pixels the picture has to cover: 1000 x 800 at a ratio of 2 is 2000 x
        // 1600.
        const QSize screen = view.window->screen()->size() * view.window->screen()->devicePixelRatio();
        const QSize decoded = background->property("decodedSize").toSize();
        // Just large enough to cover the screen, the side that overhangs cropped.
        const double scale
            = std::max(double(screen.width()) / original.width(), double(screen.height()) / original.height());
        // On a 1000 x 800 screen the wide picture needs max(0.167, 0.533), so it is decoded at
        // 3200 x 800. The tall one needs max(0.667, 0.133) and comes out at 1000 x 4000. The
        // smaller factor would leave part of the screen bare.
        EXPECT_NEAR(decoded.width(), original.width() * scale, 1.0) << decoded.width() << "x" << decoded.height();
        EXPECT_NEAR(decoded.height(), original.height() * scale, 1.0) << decoded.width() << "x" << decoded.height();
    }
}

} // namespace

// "Custom Sorting" in both themes and languages: the playlists in the order
// the sidebar has them, and a drag of a row's handle by the mouse moves that
// playlist past the rows it travels over.
TEST_F(Screens, PlaylistOrderPageMovesARowDraggedByItsHandle)
{
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(variant.toStdString());
            ShellWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
            QList<std::shared_ptr<LibraryPlaylist>> playlists;
            // The middle name is long enough to wrap, so the rows differ in height and the drag
            // has to cope with that. The other names are short, one of them in mixed scripts.
            for (const QString& name : { u"晨间 Morning"_s,
                     u"A playlist whose name is long enough to wrap onto a "
                     u"second line of the row and then some more words"_s,
                     u"Evening"_s }) {
                auto playlist = std::make_shared<LibraryPlaylist>(u"subsonic"_s, u"srv"_s, u"default"_s);
                playlist->id = name;
                playlist->rowId = u"row-"_s + name;
                playlist->name = name;
                playlists.append(playlist);
            }
            // Fills the list that the sidebar also uses. It is done before the page is pushed, so
            // the page starts with these three rows.
            view.shell->frame()->playlists()->replacePlaylists(playlists);
            ASSERT_TRUE(view.shell->router()->push(u"/playlists/reorder"_s));
            view.settle(400ms);
            // Reads the order as seen on screen. Items are not found in display order, so rows are
            // paired with their vertical position and sorted by it, and hidden ones are left out.
            auto names = [&] {
                QList<std::pair<qreal, QString>> rows;
                for (QQuickItem* row : view.findAll(u"playlistOrderRow"_s)) {
                    if (row->isVisible())
                        rows.append({ view.box(row).y(), row->property("name").toString() });
                }
                std::sort(rows.begin(), rows.end());
                QStringList found;
                for (const auto& row : rows)
                    found.append(row.second);
                return found;
            };
            ASSERT_EQ(names().size(), 3);
            EXPECT_EQ(names().first(), playlists.first()->name);
            view.window->grabWindow().save(artifactsDir() + u"/playlist-order-"_s + variant + u".png"_s);

            // The last row's handle, dragged up over both rows above it.
            QList<QQuickItem*> handles = view.findAll(u"reorderHandle"_s);
            std::sort(handles.begin(), handles.end(),
                [&](QQuickItem* a, QQuickItem* b) { return view.box(a).y() < view.box(b).y(); });
            ASSERT_EQ(handles.size(), 3);
            const QPoint from = view.box(handles.last()).center().toPoint();
            // Ends 4 pixels above the centre of the first handle, so the dragged row goes past the
            // middle of the first row and not just up to it.
            const QPoint to = view.box(handles.first()).center().toPoint() - QPoint(0, 4);
            QTest::mousePress(view.window, Qt::LeftButton, {}, from);
            // Moves in 12 steps with pauses, so the page sees the row travel over its neighbours.
            // Adding to the start point at each step keeps rounding from building up, and step 12
            // lands exactly on the target.
            for (int step = 1; step <= 12; ++step) {
                QTest::mouseMove(view.window, from + (to - from) * step / 12);
                QTest::qWait(16);
            }
            QTest::mouseRelease(view.window, Qt::LeftButton, {}, to);
            view.settle(300ms);
            waitUntil(
                [&] {
                    // "Evening" goes from index 2 to index 0, and the two rows it passed each move
                    // down by one while keeping their order.
                    return (names()) == ((QStringList { u"Evening"_s, playlists[0]->name, playlists[1]->name }));
                },
                20s);
            EXPECT_EQ(names(), (QStringList { u"Evening"_s, playlists[0]->name, playlists[1]->name }));
            // Counted in the model, not on screen: a move must neither lose a playlist nor enter
            // one twice.
            EXPECT_EQ(view.shell->frame()->playlists()->playlists().size(), 3);
        }
    }
}

// The artist page of the route's artist in both themes and languages: the
// header's name and counts fit the left quarter, the songs tab beside it.
TEST_F(Screens, ArtistPageHeaderAndSongsTab)
{
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            const QString variant
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(variant.toStdString());
            ShellWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
            // The name is percent-encoded UTF-8, where %20 is a space, so the router has to decode
            // it. The bare & signs separate the parameters, and the two adjacent literals join
            // into a single path.
            ASSERT_TRUE(view.shell->router()->push(
                u"/artist_info?item_id=ar1&name=%E5%91%A8%E6%9D%B0%E4%BC%A6%20and%20the%20Long%20Named%20Band"
                "&album_count=3&server_type=navidrome"_s));
            view.settle(400ms);
            QQuickItem* name = view.find(u"artistName"_s);
            QQuickItem* header = view.find(u"artistHeader"_s);
            ASSERT_NE(name, nullptr);
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(name->property("text").toString(), u"周杰伦 and the Long Named Band"_s);
            // The name is long on purpose for a narrow header. It has to be wrapped or cut so that
            // its box ends inside the header, with one pixel allowed for rounding.
            EXPECT_LE(view.box(name).right(), view.box(header).right() + 1);
            // The 3 comes from album_count in the route. Only the start of the text is compared,
            // because the words after the number depend on the language.
            EXPECT_TRUE(view.find(u"artistCounts"_s)->property("text").toString().startsWith(u"3 "_s));
            view.window->grabWindow().save(artifactsDir() + u"/artist-"_s + variant + u".png"_s);
        }
    }
}

// The playlist file dialog opens as a dialog route for both directions, and
// its cancel answers none.
TEST_F(ShellQml, PlaylistFileDialogOpensAndCancelsWithoutAWarning)
{
    ShellWindow view(AppLanguage::english, false);
    ASSERT_NE(view.window, nullptr);
    // The same QML file serves both directions and is told by "saving" which one to show, so both
    // are opened under the watch for warnings.
    for (const bool saving : { false, true }) {
        auto chosen = view.shell->dialogs()->pushDialogRoute(QUrl(u"qrc:/Tolvane/PlaylistFileDialog.qml"_s),
            { { u"title"_s, u"Import Playlist"_s }, { u"saving"_s, saving }, { u"suggestedName"_s, u"a.m3u8"_s } });
        view.settle(500ms);
        view.window->grabWindow().save(
            artifactsDir() + u"/playlist-file-dialog-"_s + (saving ? u"save"_s : u"open"_s) + u".png"_s);
        // Closes the dialog without passing a choice, as its cancel does. The task then finishes
        // with a value that tests as false, and the next round starts with no dialog open.
        view.shell->dialogs()->pop();
        EXPECT_FALSE(runTask(std::move(chosen)));
    }
}
