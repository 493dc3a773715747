/*
 * Loads the shell's QML window over fake servers, links and TV mode, then checks the URL viewer,
 * text viewer, song action sheet, confirm question and TV library list by geometry, focus and
 * input. A test builds a ViewsWindow, opens a view through the router, the overlay panel or a QML
 * component, lets it settle, and finds items by objectName to compare them in scene coordinates.
 * The ViewsTest fixture records Qt messages meanwhile, so a QML warning fails a test whose own
 * expectations hold. The language and the message handler are process-wide state, so both are put
 * back afterwards. The last test needs no window and reads the server model directly.
 */
#include "FakeSongActions.h"

#include "core/Texts.h"
#include "model/ServerConfig.h"
#include "shell/ConfiguredServersModel.h"
#include "shell/Shell.h"
#include "shell/ViewerLayout.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/FakeTvMode.h"
#include "support/TestTask.h"

#include <QClipboard>
#include <QCoro/QCoroQml>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The list is built on first use and shared by the message handler, which appends, and the
// fixture, which clears and checks it.
QStringList& warnings()
{
    static QStringList list;
    return list;
}
// Filled by SetUp with the handler that was in place, so that messages still reach it and TearDown
// can restore it.
QtMessageHandler previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug and info messages are passed on but not recorded, so they can't fail a test.
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        warnings().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Builds a record with no hosts and no credentials, enough for views that show only kind, id and
// nickname. Passing std::nullopt leaves the server without a nickname, which is a different state
// from an empty one.
std::shared_ptr<ServerConfig> server(MusicServerType kind, const QString& id, std::optional<QString> nickname)
{
    auto record = std::make_shared<ServerConfig>(kind, QList<HostInfo> {}, QList<ServerCredential> {}, id, u"alice"_s);
    record->nickname = std::move(nickname);
    return record;
}

// The shell's window with one configured server, so no connect page covers it.
class ViewsWindow
{
public:
    // The steps are ordered: language, TV form and server list are set before the Shell is built
    // from the parts, and theme and engine are prepared before the QML loads. The first bindings
    // therefore already see the variant under test.
    ViewsWindow(AppLanguage language, bool dark, bool tv = false,
        QList<std::shared_ptr<ServerConfig>> servers
        = { server(MusicServerType::navidrome, u"n1"_s, u"家里的服务器"_s) })
    {
        static std::once_flag registered;
        // Tests build many windows in one process, while the QCoro QML types need registering only
        // once.
        std::call_once(registered, [] { QCoro::Qml::registerTypes(); });
        setCurrentLanguage(language);
        Shell::Parts parts(tvForm);
        parts.links = &links;
        tvForm.on = tv;
        serverList.entries = servers;
        // The current id is fixed to the default server's. A caller passing its own list should
        // include n1 if it wants a current server; with an empty list the id matches nothing.
        serverList.current = u"n1"_s;
        parts.servers = &serverList;
        shell = std::make_unique<Shell>(std::move(parts));
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        // A failed load leaves no root objects, and a root that isn't a window fails the cast.
        // Either way window stays null, which is why tests assert on it before calling find or
        // box.
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (window) {
            // Tests rely on this size: the song sheet must fit in 1000 by 600, and the TV list's
            // backdrop is laid out from the same numbers.
            window->resize(1000, 600);
            window->show();
            window->requestActivate();
            (void)QTest::qWaitForWindowActive(window);
        }
    }
    // The language outlives the window, so it is reset here to keep a Chinese variant from leaking
    // into the next test.
    ~ViewsWindow() { setCurrentLanguage(AppLanguage::english); }

    // Walks the visual tree breadth first from the content item, following childItems rather than
    // QObject children. isVisible also reflects hidden ancestors, so a match inside a hidden page
    // is left out. The window must not be null.
    QList<QQuickItem*> findAll(const QString& name) const
    {
        QList<QQuickItem*> found;
        QList<QQuickItem*> queue { window->contentItem() };
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (item->objectName() == name && item->isVisible())
                found.append(item);
            queue.append(item->childItems());
        }
        return found;
    }
    // Takes the last match of the breadth-first walk, so the deepest one wins and, at equal depth,
    // the one later in child order. Returns null when nothing visible has the name, which tests
    // also use to prove absence.
    QQuickItem* find(const QString& name) const
    {
        const auto all = findAll(name);
        return all.isEmpty() ? nullptr : all.last();
    }
    // The layer hands out its current content through a property, so the sheet can be reached
    // without knowing its objectName. Null when no layer is visible or it holds no item.
    QQuickItem* panelItem() const
    {
        QQuickItem* layer = find(u"overlayPanel"_s);
        return layer ? layer->property("panelItem").value<QQuickItem*>() : nullptr;
    }
    // Scene coordinates make boxes of items with different parents comparable. They are in logical
    // pixels, not the device pixels of a grabbed image.
    QRectF box(QQuickItem* item) const { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    void settle(std::chrono::milliseconds time = 350ms)
    {
        // The condition never holds, so the wait can end only by its time limit.
        waitUntil([] { return false; }, time);
    }
    // Waits up to five seconds for the holder to become fully opaque, since positions measured
    // during the opening could still change. A holder that isn't found gives false at once,
    // without waiting, so callers retry this inside their own wait.
    bool panelAtRest()
    {
        QQuickItem* holder = find(u"overlayPanelHolder"_s);
        return holder && waitUntil([&] { return holder->opacity() >= 1.0; }, 5s);
    }

    // The window's form, the links it would open and its servers; declared
    // first, they outlive the shell.
    FakeTvMode tvForm;
    FakeLinkOpener links;
    FakeServerList serverList;
    std::unique_ptr<Shell> shell;
    // Declared after the shell and so destroyed before it: the QML objects go while the shell they
    // are bound to still exists.
    QQmlApplicationEngine engine;
    // Points at the engine's root object; the engine owns it, so it is not deleted here.
    QQuickWindow* window = nullptr;
};

// Turns Qt warnings into test failures. A ViewsWindow local to a test body is destroyed before
// TearDown, so warnings raised while the QML is taken down count too.
class ViewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the handler is installed, so messages left from an earlier test are not
        // blamed on this one.
        warnings().clear();
        previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void TearDown() override
    {
        // Restored before the check, so the list no longer changes while it is read and printed.
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
    }
};

// Screenshots go to a subfolder named by the environment variable, or offscreen when it is unset,
// so runs on different platforms can keep separate pictures. The folder is created on demand
// because saving an image does not create it.
QString artifactsDir()
{
    QString dir = QStringLiteral(TOLVANE_ARTIFACTS_DIR);
    dir += u'/' + qEnvironmentVariable("TOLVANE_ARTIFACTS_SUFFIX", u"offscreen"_s);
    QDir().mkpath(dir);
    return dir;
}

// Gives names such as dark-zh or light-en, used in picture files and failure messages; a language
// other than Chinese counts as en.
QString variantName(bool dark, AppLanguage language)
{
    return (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
}

// Whether every line of the label is drawn: no more lines than it may show.
bool fitsInTwoLines(QQuickItem* label)
{
    return label->property("lineCount").toInt() <= 2;
}

} // namespace

using SharedViews = ViewsTest;
using ViewScreens = ViewsTest;

// Runs the four combinations of theme and language, each with a fresh window, because both are
// fixed before the QML loads.
TEST_F(ViewScreens, UrlViewerShowsTheCodeAndThePill)
{
    const QString address = u"https://example.org/tolvane/releases/latest"_s;
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            ViewsWindow view(language, dark);
            ASSERT_NE(view.window, nullptr);
            const QString variant = variantName(dark, language);
            ASSERT_TRUE(view.shell->router()->pushNamed(u"urlViewer"_s, {}, { { u"url"_s, address } }));
            view.settle(300ms);
            QQuickItem* code = view.find(u"qrCode"_s);
            ASSERT_NE(code, nullptr) << variant.toStdString();
            // The body is reached by climbing three levels from the code, so this depends on the
            // page's nesting. Adding or removing a wrapper item in the QML changes which box the
            // checks below measure.
            QQuickItem* body = code->parentItem()->parentItem()->parentItem();
            // The expected side comes from the layout function applied to the real body size, so
            // the test holds no pixel count of its own.
            EXPECT_DOUBLE_EQ(code->width(), ViewerLayout::codeSide(body->width(), body->height()));
            EXPECT_EQ(code->property("text").toString(), address);
            QQuickItem* pill = view.find(u"urlPill"_s);
            ASSERT_NE(pill, nullptr);
            const QRectF pillBox = view.box(pill);
            const QRectF bodyBox = view.box(body);
            EXPECT_TRUE(bodyBox.contains(pillBox)) << variant.toStdString();
            EXPECT_TRUE(bodyBox.contains(view.box(view.find(u"qrCard"_s)))) << variant.toStdString();
            EXPECT_LT(view.box(view.find(u"qrCard"_s)).bottom(), pillBox.top());
            QQuickItem* text = view.find(u"urlText"_s);
            EXPECT_FALSE(text->property("truncated").toBool()) << "the address is cut";
            EXPECT_EQ(view.find(u"pageTitle"_s)->property("text").toString(),
                language == AppLanguage::chinese ? u"URL 查看器"_s : u"URL Viewer"_s);
            const QImage picture = view.window->grabWindow();
            picture.save(artifactsDir() + u"/url-viewer-"_s + variant + u".png"_s);
            // The code on screen reads back as the address.
            const QString cardFile = artifactsDir() + u"/url-viewer-code-"_s + variant + u".png"_s;
            // The grab is in device pixels while box gives logical ones. With a ratio of 2, a card
            // at (100, 50) sized 200 by 200 is cut from (200, 100) at 400 by 400.
            const qreal ratio = view.window->devicePixelRatio();
            const QRectF card = view.box(view.find(u"qrCard"_s));
            picture.copy(QRectF(card.topLeft() * ratio, card.size() * ratio).toRect()).save(cardFile);
            QProcess zbar;
            zbar.start(u"zbarimg"_s, { u"--quiet"_s, u"--raw"_s, u"-Sbinary"_s, cardFile });
            // Needs the zbarimg program on the path; if it can't start, the wait returns false and
            // the test stops here.
            ASSERT_TRUE(zbar.waitForFinished(20000));
            EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), address) << variant.toStdString();

            // A tap copies the address and says so.
            QTest::mouseClick(view.window, Qt::LeftButton, {}, pillBox.center().toPoint());
            view.settle(100ms);
            waitUntil([&] { return (QGuiApplication::clipboard()->text()) == (address); }, 20s);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
            // Row 0 is read without checking the count: with no toast the index is invalid, its
            // text is empty and the comparison fails.
            const QModelIndex first = view.shell->toasts()->index(0);
            EXPECT_EQ(first.data(Toasts::TextRole).toString(),
                language == AppLanguage::chinese ? u"复制成功"_s : u"Copy Success"_s);
        }
    }
}

// Opens the page by path and without arguments, where the test above goes by name with an address.
// An empty text must still count as a valid code rather than an error.
TEST_F(SharedViews, UrlViewerWithoutAnAddressShowsTheEmptyCode)
{
    ViewsWindow view(AppLanguage::english, false);
    ASSERT_NE(view.window, nullptr);
    ASSERT_TRUE(view.shell->router()->push(u"/url_viewer"_s));
    view.settle(200ms);
    QQuickItem* code = view.find(u"qrCode"_s);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->property("text").toString(), QString());
    EXPECT_TRUE(code->property("valid").toBool());
    EXPECT_EQ(view.find(u"urlText"_s)->property("text").toString(), QString());
}

TEST_F(SharedViews, TextViewerJumpsOncePerArrowRelease)
{
    struct Case
    {
        int paragraphs;
        QList<std::pair<Qt::Key, bool>> releases; // key, auto-repeat
        // Where the scroller must end after the releases, starting from 0.
        double contentY;
    };
    const QString paragraph = u"晴天 — a long line of text that wraps over the column more than once. "_s.repeated(4);
    // A release that isn't an auto-repeat moves the text by 100. Two downs give 200; one down
    // followed by two repeats stays at 100; down, up, up goes 100, 0 and then stops at 0 instead
    // of turning negative.
    const QList<Case> cases {
        { 80, { { Qt::Key_Down, false }, { Qt::Key_Down, false } }, 200 },
        { 80, { { Qt::Key_Down, false }, { Qt::Key_Down, true }, { Qt::Key_Down, true } }, 100 },
        { 80, { { Qt::Key_Down, false }, { Qt::Key_Up, false }, { Qt::Key_Up, false } }, 0 },
        // Shorter than the window: it stays where it was.
        { 1, { { Qt::Key_Down, false } }, 0 },
    };
    for (const Case& c : cases) {
        ViewsWindow view(AppLanguage::english, false);
        ASSERT_NE(view.window, nullptr);
        QStringList text;
        for (int i = 0; i < c.paragraphs; ++i)
            text.append(paragraph);
        ASSERT_TRUE(view.shell->router()->pushNamed(
            u"textViewer"_s, {}, { { u"title"_s, u"Licence"_s }, { u"text"_s, text.join(u"\n\n"_s) } }));
        view.settle(200ms);
        QQuickItem* scroller = view.find(u"textScroller"_s);
        ASSERT_NE(scroller, nullptr);
        // Key events sent to the window go on to its active focus item, so without focus here the
        // arrows below would never reach the scroller. The message prints who holds the focus
        // instead.
        EXPECT_TRUE(scroller->hasActiveFocus())
            << view.window->isActive() << " "
            << (view.window->activeFocusItem() ? view.window->activeFocusItem()->metaObject()->className() : "none");
        EXPECT_LE(scroller->width(), 800);
        for (const auto& [key, repeat] : c.releases) {
            // The events are built by hand because the auto-repeat flag has to be set on both
            // press and release. sendEvent delivers before it returns, so events on the stack are
            // fine.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(view.window, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(view.window, &release);
        }
        view.settle(50ms);
        EXPECT_DOUBLE_EQ(scroller->property("contentY").toDouble(), c.contentY)
            << c.releases.size() << " content " << scroller->property("contentHeight").toDouble() << " in "
            << scroller->height();
        EXPECT_EQ(view.find(u"pageTitle"_s)->property("text").toString(), u"Licence"_s);
    }
}

// Two themes, two languages and two server kinds make eight sheets. The running timer is paired
// with Jellyfin only, so the timer label is checked in half of them.
TEST_F(ViewScreens, SongActionSheetHeaderEntriesAndLinks)
{
    struct Variant
    {
        MusicServerType kind;
        bool timerRunning;
    };
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            for (const Variant& v :
                { Variant { MusicServerType::plex, false }, Variant { MusicServerType::jellyfin, true } }) {
                ViewsWindow view(language, dark);
                ASSERT_NE(view.window, nullptr);
                FakeSongActions actions;
                actions.serverType = v.kind;
                actions.timerRunning = v.timerRunning;
                LibrarySong song = sheetSong();
                // Long in both languages, so that the title has to wrap and the header is checked
                // at its tallest.
                song.title = pickText(u"A Very Long Song Title That Has To Wrap Onto A Second Line Somewhere"_s,
                    u"一首名字非常长的歌曲标题需要换到第二行才能显示完整的名字"_s);
                // An odd rating needs a half star: 7 out of 10 is three and a half stars.
                song.rating = 7;
                // The song starts as a favourite, so the tap on the heart further down has to ask
                // for off.
                song.starred = QDateTime::currentDateTimeUtc();
                OverlayPanelViewModel* panel = view.shell->frame()->overlayPanel();
                // The task is kept but not awaited, since the panel stays open until hidePanel
                // below. The sheet receives the fake actions as a plain QObject pointer, which
                // does not own them.
                auto shown = panel->showPanel({ nullptr, QUrl(u"qrc:/Tolvane/SongActionSheet.qml"_s),
                    { { u"song"_s, QVariant::fromValue(song) }, { u"showRemove"_s, true },
                        { u"actions"_s, QVariant::fromValue(static_cast<QObject*>(&actions)) } } });
                view.settle(300ms);
                waitUntil([&] { return bool(view.panelAtRest()); }, 20s);
                ASSERT_TRUE(view.panelAtRest());
                QQuickItem* sheet = view.panelItem();
                ASSERT_NE(sheet, nullptr);
                const QString variant = variantName(dark, language) + u'-' + enumName(v.kind);
                const QRectF sheetBox = view.box(sheet);
                // One pixel of slack on each side absorbs rounding: the sheet may reach from -1 to
                // 1001 across and from -1 to 601 down.
                EXPECT_TRUE(QRectF(0, 0, 1000, 600).adjusted(-1, -1, 1, 1).contains(sheetBox));

                const QStringList keys { u"playNext"_s, u"played"_s, u"add"_s, u"remove"_s, u"download"_s,
                    u"deleteFile"_s, u"timer"_s, u"speed"_s };
                // Kept in the order of keys, so the last box is that of speed.
                QList<QRectF> boxes;
                for (const QString& key : keys) {
                    QQuickItem* entry = view.find(u"songAction_"_s + key);
                    ASSERT_NE(entry, nullptr) << key.toStdString() << " " << variant.toStdString();
                    boxes.append(view.box(entry));
                    EXPECT_TRUE(sheetBox.contains(boxes.last())) << key.toStdString() << " " << variant.toStdString();
                }
                for (const QString& key : { u"artist"_s, u"album"_s, u"info"_s }) {
                    QQuickItem* link = view.find(u"songLink_"_s + key);
                    ASSERT_NE(link, nullptr) << key.toStdString();
                    EXPECT_TRUE(sheetBox.contains(view.box(link))) << key.toStdString() << " " << variant.toStdString();
                    // Links belong below the entries; the bottom of speed, the last entry, serves
                    // as the limit.
                    EXPECT_GT(view.box(link).top(), boxes.last().bottom());
                }
                // Starting j after i compares each pair once, 28 pairs for eight entries. Boxes
                // that merely share an edge do not intersect, so entries may touch.
                for (qsizetype i = 0; i < boxes.size(); ++i)
                    for (qsizetype j = i + 1; j < boxes.size(); ++j)
                        EXPECT_FALSE(boxes.at(i).intersects(boxes.at(j)))
                            << i << " " << j << " " << variant.toStdString();

                QQuickItem* title = view.find(u"songSheetTitle"_s);
                ASSERT_NE(title, nullptr);
                EXPECT_TRUE(fitsInTwoLines(title));
                const QRectF headerBox = view.box(view.find(u"songSheetHeader"_s));
                EXPECT_TRUE(headerBox.contains(view.box(title)));
                EXPECT_TRUE(headerBox.contains(view.box(view.find(u"songSheetHeart"_s))));
                EXPECT_FALSE(view.box(title).intersects(view.box(view.find(u"songSheetHeart"_s))));
                // Plex shows half stars from the rating out of 10; Jellyfin the artists and album.
                EXPECT_EQ(view.find(u"songSheetRating"_s) != nullptr, v.kind == MusicServerType::plex);
                // find ignores hidden items, so an element that exists but isn't shown counts as
                // absent in this check and the one before.
                EXPECT_EQ(view.find(u"songSheetSubtitle"_s) != nullptr, v.kind == MusicServerType::jellyfin);
                if (v.timerRunning) {
                    QQuickItem* timer = view.find(u"songAction_timer"_s);
                    // While the timer runs, the entry shows a time in place of its usual label.
                    EXPECT_EQ(timer->property("label").toString(), u"00:45"_s);
                }
                view.window->grabWindow().save(artifactsDir() + u"/song-sheet-"_s + variant + u".png"_s);

                // A tap on the heart and on an entry reach the actions.
                QTest::mouseClick(
                    view.window, Qt::LeftButton, {}, view.box(view.find(u"songSheetHeart"_s)).center().toPoint());
                QTest::mouseClick(
                    view.window, Qt::LeftButton, {}, view.box(view.find(u"songAction_speed"_s)).center().toPoint());
                view.settle(50ms);
                EXPECT_TRUE(actions.calls.contains(u"toggleFavourite off s1"_s))
                    << actions.calls.join(u", "_s).toStdString();
                EXPECT_TRUE(actions.calls.contains(u"showPanel PlaybackSpeedDialog"_s));
                // Closed while actions is still alive, because the sheet keeps a bare pointer to
                // it and actions is destroyed at the end of this round, before the view.
                runTask(panel->hidePanel());
                view.settle(300ms);
            }
        }
    }
}

// Asks the same question twice in one window, answering No and then Yes, which also shows that the
// panel can be used again after closing.
TEST_F(SharedViews, SleepTimerQuestionAnswersThroughThePanel)
{
    ViewsWindow view(AppLanguage::chinese, false);
    ASSERT_NE(view.window, nullptr);
    OverlayPanelViewModel* panel = view.shell->frame()->overlayPanel();
    for (const bool confirm : { false, true }) {
        // The task is held rather than awaited at once: it can finish only after the click below,
        // and runTask then collects its answer.
        auto task = panel->showPanel({ nullptr, QUrl(u"qrc:/Tolvane/ConfirmQuestion.qml"_s),
                                         { { u"text"_s, u"当前正在计时，是否要取消？"_s },
                                             { u"confirmText"_s, u"是"_s }, { u"cancelText"_s, u"否"_s } } },
            true);
        view.settle(300ms);
        waitUntil([&] { return bool(view.panelAtRest()); }, 20s);
        ASSERT_TRUE(view.panelAtRest());
        QQuickItem* button = view.find(confirm ? u"confirmButton"_s : u"cancelButton"_s);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(button).center().toPoint());
        const std::optional<QVariant> answer = runTask(std::move(task));
        // Only confirming yields a value; cancelling ends the task with an empty optional, so a
        // caller needs to test for a value and not read its content.
        EXPECT_EQ(answer.has_value(), confirm);
        // Lets the closed panel leave before the next round looks for buttons with the same names.
        view.settle(300ms);
    }
}

TEST_F(SharedViews, TvLibraryListRowsInStoredOrderInBothForms)
{
    // The current server, n1, is deliberately in the middle, so a list that moved it to the front
    // would fail the order check. The first has no nickname.
    const QList<std::shared_ptr<ServerConfig>> servers {
        server(MusicServerType::plex, u"p1"_s, std::nullopt),
        server(MusicServerType::navidrome, u"n1"_s, u"家里的服务器"_s),
        server(MusicServerType::jellyfin, u"j1"_s, u"Jelly"_s),
    };
    for (const bool tv : { true, false }) {
        for (const bool empty : { false, true }) {
            ViewsWindow view(AppLanguage::chinese, true, tv, empty ? QList<std::shared_ptr<ServerConfig>> {} : servers);
            ASSERT_NE(view.window, nullptr);
            QQmlComponent component(&view.engine, QUrl(u"qrc:/Tolvane/TvLibraryList.qml"_s));
            ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
            // The pointer owns the list. setParentItem below sets only the visual parent and does
            // not pass ownership on.
            std::unique_ptr<QObject> object(component.create());
            auto* list = qobject_cast<QQuickItem*>(object.get());
            ASSERT_NE(list, nullptr);
            // On the TV home's dark ground, below the menu bar.
            QQuickItem* menuBar = view.window->property("menuBar").value<QQuickItem*>();
            const qreal top = menuBar ? menuBar->height() : 0;
            QQmlComponent ground(&view.engine);
            ground.setData("import QtQuick\nRectangle { color: \"#202124\" }", QUrl());
            std::unique_ptr<QObject> groundObject(ground.create());
            auto* backdrop = qobject_cast<QQuickItem*>(groundObject.get());
            ASSERT_NE(backdrop, nullptr);
            backdrop->setParentItem(view.window->contentItem());
            backdrop->setPosition({ 0, top });
            backdrop->setSize({ 1000, 600 - top });
            // Raised above the window's own content, so the shell's page neither covers the list
            // in the picture nor lies on top of it.
            backdrop->setZ(99);
            list->setParentItem(backdrop);
            list->setSize(backdrop->size());
            // The list is created outside the shell's navigation, so focus is given by hand; the
            // list then passes it to its header button.
            list->forceActiveFocus();
            view.settle(100ms);

            // Missing rows are skipped rather than failing, so the same loop gives an empty order
            // for the empty list. Only indexes 0 to 2 are looked at.
            QStringList order;
            for (int i = 0; i < 3; ++i) {
                if (QQuickItem* row = view.find(u"tvLibraryRow%1"_s.arg(i)))
                    order.append(row->property("serverId").toString());
            }
            EXPECT_EQ(order, empty ? QStringList {} : (QStringList { u"p1"_s, u"n1"_s, u"j1"_s }));
            EXPECT_EQ(list->property("tvForm").toBool(), tv);
            QQuickItem* add = view.find(u"tvAddServerButton"_s);
            ASSERT_NE(add, nullptr);
            EXPECT_TRUE(add->hasActiveFocus()) << "the header button takes the focus first";
            // With no rows the scope drops out of the tab chain, so the focus can't land on an
            // empty list.
            EXPECT_EQ(view.find(u"tvLibraryListScope"_s)->property("activeFocusOnTab").toBool(), !empty);
            if (!empty) {
                // The first row starts 20 pixels below the top of the rows area, with half a pixel
                // allowed for rounding.
                EXPECT_NEAR(view.box(view.find(u"tvLibraryRow0"_s)).top(),
                    view.box(view.find(u"tvLibraryRows"_s)).top() + 20, 0.5);
                // Rows are taller in the TV form, 72 against 56, while order and focus are
                // expected to be the same in both.
                EXPECT_DOUBLE_EQ(view.find(u"tvLibraryRow0"_s)->height(), tv ? 72 : 56);
            }
            if (tv && !empty)
                view.window->grabWindow().save(artifactsDir() + u"/tv-library-list.png"_s);
            // Selecting the button opens the connect page with Cancel allowed.
            QTest::keyClick(view.window, Qt::Key_Return);
            view.settle(50ms);
            // Polls up to 20 seconds, so a slow machine passes while a missing page still fails at
            // the expectation after it.
            waitUntil([&] { return bool(view.shell->frame()->serverPresence()->showConnectPage()); }, 20s);
            EXPECT_TRUE(view.shell->frame()->serverPresence()->showConnectPage());
            EXPECT_TRUE(view.shell->frame()->serverPresence()->canCancel());
            // Destroyed by hand because locals go in reverse order, which would take the backdrop,
            // the list's visual parent, before the list.
            object.reset();
        }
    }
}

// Uses plain TEST, as the model needs no window and its messages are not collected. The current
// server is put second so that the mark can't be mistaken for the first row.
TEST(ConfiguredServers, RowsFollowTheStoredOrderAndMarkTheCurrentOne)
{
    QList<std::shared_ptr<ServerConfig>> servers { server(MusicServerType::subsonic, u"b"_s, std::nullopt),
        server(MusicServerType::emby, u"a"_s, u"Emby at home"_s) };
    FakeServerList list(servers);
    list.current = u"a"_s;
    ConfiguredServersModel model(list);
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.index(0).data(ConfiguredServersModel::IdRole).toString(), u"b"_s);
    EXPECT_EQ(model.index(1).data(ConfiguredServersModel::NicknameRole).toString(), u"Emby at home"_s);
    EXPECT_EQ(model.index(1).data(ConfiguredServersModel::KindRole).toString(), u"emby"_s);
    EXPECT_FALSE(model.index(0).data(ConfiguredServersModel::CurrentRole).toBool());
    EXPECT_TRUE(model.index(1).data(ConfiguredServersModel::CurrentRole).toBool());
    list.entries.clear();
    // The rows are checked again only after reload, the step that brings the model in line with
    // the changed list.
    model.reload();
    EXPECT_EQ(model.count(), 0);
    // The shared empty list gives a model with no rows, so a caller without servers needs no null
    // case.
    ConfiguredServersModel none(ServerList::none());
    EXPECT_EQ(none.count(), 0);
}
