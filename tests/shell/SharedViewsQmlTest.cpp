// The shared list views, cards and route dialogs loaded offscreen (and under
// Xvfb): no QML warning, measured, photographed, and opened and closed many
// times without leaving anything behind.

#include "core/EventBus.h"
#include "core/Texts.h"
#include "covers/CoverViewModel.h"
#include "shell/PlaylistTargetsModel.h"
#include "shell/Shell.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/QmlWindow.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// QStringLiteral accepts only a string literal, so the build has to define the macro as a quoted
// path.
QString artifactsDir()
{
    return qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
}

// Gives for example "dark-zh". It ends the screenshot names, so the four combinations of theme and
// language don't overwrite each other.
QString variantName(bool dark, AppLanguage language)
{
    return (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
}

// Cover files made for the test and a lookup that finds them by item id.
class TestCovers
{
public:
    // Paints six numbered pictures into the temporary folder and files them under the ids al0 to
    // al5. Any other id, such as the "none" used by the pages below, has no cover.
    TestCovers()
    {
        const QColor colours[] = { QColor(0xC6, 0x28, 0x28), QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32),
            QColor(0xF9, 0xA8, 0x25), QColor(0x6A, 0x1B, 0x9A), QColor(0x00, 0x83, 0x8F) };
        // The bound has to match the number of colours above.
        for (int i = 0; i < 6; ++i) {
            QImage image(240, 240, QImage::Format_RGB32);
            image.fill(colours[i]);
            QPainter painter(&image);
            painter.setPen(Qt::white);
            painter.setFont(QFont(u"Sans"_s, 64, QFont::Bold));
            // The digit is one higher than the id: al0 shows 1 and al5 shows 6, which helps when
            // reading the screenshots.
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
            // Ends the painting before the image is saved, so that the file holds the finished
            // drawing.
            painter.end();
            const QString file = dir.filePath(u"cover%1.png"_s.arg(i));
            image.save(file);
            files.insert(u"al%1"_s.arg(i), file);
        }
    }

    // What the shell hands the cover views.
    CoverViewModel::Lookup lookup()
    {
        // A coroutine that reads the files after its wait. The captured pointer lives in the
        // lambda object and not in the coroutine frame, so both the callable and this TestCovers
        // must outlast every lookup still running. The request is taken by value, which keeps it
        // valid across the wait.
        return [this](CoverRequest request) -> QCoro::Task<CoverResult> {
            // Counted before the wait, so a lookup whose view goes away in the meantime is counted
            // as well.
            ++asked;
            const std::chrono::milliseconds wait = delay;
            co_await QCoro::sleepFor(wait);
            CoverResult result;
            // An unknown id takes just as long and then gives a result with no file set.
            if (files.contains(request.id))
                result.file = files.value(request.id);
            co_return result;
        };
    }

    // Deletes the folder and the pictures when the object goes, so it has to live as long as any
    // view that shows them.
    QTemporaryDir dir;
    QMap<QString, QString> files;
    // The time each lookup takes. The lifecycle test raises it so that lookups outlast their
    // views.
    std::chrono::milliseconds delay { 10 };
    int asked = 0;
};

// The shell on its own engine; `qml` is the window to load (the application
// root when empty).
class ViewsWindow : public qmltest::WindowProbe
{
public:
    // Builds everything in the order the QML needs it: types, language, shell, theme, then the
    // page. A page that fails to load shows up as a null window, which each test asserts on first.
    ViewsWindow(AppLanguage language, bool dark, QSize size, const QByteArray& qml = {}, TestCovers* covers = nullptr)
    {
        qmltest::registerTypesOnce();
        // The language is set for the whole process, so pickText in a test gives the same language
        // as the window under test.
        setCurrentLanguage(language);
        Shell::Parts parts;
        // The shell gets bare pointers to members of this class and doesn't own them.
        parts.links = &links;
        parts.servers = &serverList;
        // Without covers the lookup is left as Parts has it by default.
        if (covers)
            parts.coverLookup = covers->lookup();
        shell = std::make_unique<Shell>(std::move(parts));
        // Applied before any QML is loaded, so the first frame already has the right colours.
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        // Has to come before the load, because the pages bind to Shell as soon as they are
        // created.
        shell->installOn(engine);
        // In the module's folder, the types resolve as they do for the program's own files.
        if (qml.isEmpty())
            engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        else
            engine.loadData(qml, QUrl(u"qrc:/Tolvane/TestWindow.qml"_s));
        window = qmltest::showRootWindow(engine, size, true);
    }
    // Puts the process-wide language back to English, so that a Chinese variant doesn't leak into
    // the next test.
    ~ViewsWindow() { setCurrentLanguage(AppLanguage::english); }

    // Declared before the shell, which uses them until it goes: the links it
    // would open and the configured servers.
    FakeLinkOpener links;
    FakeServerList serverList = FakeServerList::one();
    std::unique_ptr<Shell> shell;
    // Declared last and so destroyed first: the loaded page goes with its engine while the shell
    // it is bound to still exists.
    QQmlApplicationEngine engine;
};

using SharedViewsQml = qmltest::WarningsTest;
using Screens = qmltest::WarningsTest;

// A page whose parts can be measured. In the 1000 by 640 window the margins leave 968 by 608; the
// grid takes 968 - 360 = 608, which fits four columns of 136, so six albums make two rows, 360
// high. The empty state gets the remaining 608 - 360 - 12 = 236 below. The data holds the awkward
// cases: overlong titles, an album with no artist and one with no cover. The huge startDelay keeps
// row titles from scrolling, so the screenshots stay alike.
const QByteArray listPage = R"(
import QtQuick
import QtQuick.Controls
import Tolvane

ApplicationWindow {
    id: page
    color: Shell.theme.background
    property var albums: [
        { id: "al0", title: Texts.pick("Blue Hour", "蓝调时刻"), artist: "Nora Vale" },
        { id: "al1", title: Texts.pick("A very long album title that does not fit", "一个很长很长放不下的专辑名字"), artist: "The Long Names" },
        { id: "al2", title: "晴天", artist: "" },
        { id: "al3", title: Texts.pick("Northern Lights", "北极光"), artist: "Aurora Ensemble" },
        { id: "none", title: Texts.pick("No cover here", "没有封面"), artist: "Unknown" },
        { id: "al4", title: "Songs for Rain", artist: "Kaito / Mei" }
    ]
    property var songs: [
        { id: "al0", title: Texts.pick("Airport at dawn", "清晨的机场"), artist: "Nora Vale" },
        { id: "al1", title: Texts.pick("Bright lights over the harbour and a title long enough to scroll", "港口上空的明亮灯光，一个长到要滚动的标题"), artist: "The Long Names" },
        { id: "al2", title: "晴天", artist: "周杰伦" },
        { id: "al3", title: Texts.pick("Deep water", "深水"), artist: "Aurora Ensemble" },
        { id: "al5", title: Texts.pick("Evening", "傍晚"), artist: "Kaito" }
    ]

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: 16

        GridView {
            id: grid
            objectName: "tileGrid"
            width: parent.width - 360
            height: 2 * cellHeight
            cellWidth: 136
            cellHeight: 180
            interactive: false
            model: page.albums
            delegate: CoverTile {
                objectName: "tile"
                required property var modelData
                itemId: modelData.id
                title: modelData.title
                subtitle: modelData.artist
                artist: modelData.artist
                size: 120
                radius: 8
            }
        }

        Rectangle {
            objectName: "emptyBox"
            anchors.left: grid.left
            anchors.top: grid.bottom
            anchors.topMargin: 12
            width: grid.width
            height: parent.height - grid.height - 12
            radius: 12
            color: Shell.theme.surfaceVariant
            EmptyStateView {
                objectName: "emptyState"
                anchors.fill: parent
            }
        }

        ListView {
            id: songList
            objectName: "songList"
            anchors.right: letterBar.left
            anchors.rightMargin: 8
            width: 320
            height: parent.height
            clip: true
            model: page.songs
            delegate: Item {
                required property var modelData
                width: ListView.view.width
                height: 60
                CoverImage {
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    itemId: modelData.id
                    size: 44
                    cornerRadius: 22
                }
                MarqueeText {
                    objectName: "rowTitle"
                    x: 60
                    y: 10
                    width: parent.width - 64
                    height: 20
                    text: modelData.title
                    font.pixelSize: 15
                    startDelay: 100000
                }
                Label {
                    x: 60
                    y: 32
                    width: parent.width - 64
                    elide: Text.ElideRight
                    text: ViewTexts.joinTitleArtist(modelData.title, modelData.artist)
                    font.pixelSize: 12
                    color: Shell.theme.onSurfaceVariant
                }
            }
            footer: ListStatusFooter {
                objectName: "listFooter"
                width: ListView.view ? ListView.view.width : 320
            }
        }

        LetterIndexBar {
            id: letterBar
            objectName: "letterBar"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchorItem: content
            letters: ["A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "M", "N", "P", "Q", "R", "S", "T", "W", "X", "Y", "Z", "#"]
            onLetter: (index, position) => {
                bubble.letter = letterBar.letters[index]
                bubble.y = position.y - bubble.height / 2
            }
        }
        IndexBubble {
            id: bubble
            objectName: "indexBubble"
            visible: letterBar.selectedIndex >= 0
            anchors.right: letterBar.left
            anchors.rightMargin: 4
        }
    }
}
)";

// Loads listPage in each theme and language, waits for the covers, selects a letter and then
// measures how the parts lie beside each other.
TEST_F(Screens, ListPageWithCoversLetterIndexFooterAndEmptyState)
{
    // Made once, outside the loops, so it outlives each window and the lookups that window
    // started.
    TestCovers covers;
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            ViewsWindow view(language, dark, { 1000, 640 }, listPage, &covers);
            ASSERT_NE(view.window, nullptr);
            const QString variant = variantName(dark, language);
            QQuickItem* bar = view.find(u"letterBar"_s);
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(waitUntil([&] {
                int pictures = 0;
                for (QQuickItem* picture : view.findAll(u"coverPicture"_s))
                    pictures += picture->property("ready").toBool() ? 1 : 0;
                // Five of the six albums have a picture, "none" being the exception, and so do all
                // five songs: 5 + 5 = 10.
                return pictures >= 10;
            })) << "five tiles and five rows with a cover";
            // A drag over the letters selects one and shows the bubble beside it.
            QObject* index = bar->property("model").value<QObject*>();
            // The bar's model is called directly, by method name, so no mouse events are needed
            // for the drag.
            ASSERT_NE(index, nullptr);
            // Letters are 20 high, so y = 5 * 20 + 3 = 103 lies just inside the sixth one, index
            // 5, the letter F.
            QMetaObject::invokeMethod(index, "dragTo", Q_ARG(double, 5 * 20 + 3));
            view.settle(300ms);

            // Has to match the size the window was opened with above.
            const QRectF windowBox(0, 0, 1000, 640);
            const QRectF barBox = view.box(bar);
            EXPECT_TRUE(windowBox.contains(barBox)) << variant.toStdString();
            // Twenty-three letters of 20 each make 460.
            EXPECT_NEAR(barBox.height(), 23 * 20, 0.5);
            EXPECT_EQ(bar->property("selectedIndex").toInt(), 5);
            QQuickItem* bubble = view.find(u"indexBubble"_s);
            EXPECT_TRUE(bubble->isVisible());
            EXPECT_LE(view.box(bubble).right(), barBox.left() + 0.5) << "the bubble stands beside the bar";
            // The bubble is centred on the letter and not on the pointer: the middle of index 5 is
            // 110 below the bar's top, while the drag was at 103.
            EXPECT_NEAR(view.box(bubble).center().y(), barBox.top() + 5 * 20 + 10, 1);

            const QRectF listBox = view.box(view.find(u"songList"_s));
            EXPECT_LE(listBox.right(), barBox.left());
            QQuickItem* footerText = view.find(u"footerText"_s);
            ASSERT_NE(footerText, nullptr);
            // Nothing on the page sets the footer to loading or failed, so it shows the text for
            // the end of the list.
            EXPECT_EQ(footerText->property("text").toString(), pickText(u"No more data"_s, u"到底啦"_s));
            // Five rows of 60 take 300 of the list's 608, so the footer is in sight without
            // scrolling.
            EXPECT_TRUE(listBox.contains(view.box(footerText))) << variant.toStdString();

            const auto tiles = view.findAll(u"tile"_s);
            ASSERT_EQ(tiles.size(), 6);
            const QRectF gridBox = view.box(view.find(u"tileGrid"_s));
            for (int i = 0; i < tiles.size(); ++i) {
                const QRectF tile = view.box(tiles.at(i));
                // Half a pixel of slack allows for fractional positions after layout.
                EXPECT_TRUE(gridBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(tile)) << i;
                EXPECT_LE(tile.right(), listBox.left()) << i;
                // Starting at i + 1 compares each pair of tiles once and never a tile with itself.
                for (int j = i + 1; j < tiles.size(); ++j)
                    EXPECT_FALSE(tile.intersects(view.box(tiles.at(j)))) << i << " " << j;
            }
            // One line per title, cut with an ellipsis; the subtitle only where there is one.
            for (QQuickItem* title : view.findAll(u"tileTitle"_s)) {
                // The tile is 120 wide; an uncut long title would stick out beyond it.
                EXPECT_LE(title->width(), 120.5);
                EXPECT_LT(title->height(), 30);
            }
            int subtitles = 0;
            for (QQuickItem* subtitle : view.findAll(u"tileSubtitle"_s))
                subtitles += subtitle->isVisible() ? 1 : 0;
            // Six albums, of which "al2" has an empty artist and must hide its subtitle.
            EXPECT_EQ(subtitles, 5);
            QQuickItem* emptyText = view.find(u"emptyText"_s);
            EXPECT_TRUE(view.box(view.find(u"emptyBox"_s)).contains(view.box(emptyText)));
            view.shoot(artifactsDir(), u"list-page-"_s + variant);
        }
    }
}

// The dialogs as routes over the frame: the text dialog and the countdown.
TEST_F(Screens, TextInputAndAutoPlayDialogs)
{
    // Walks both dialogs through in each variant: open, measure, type or click, then read the
    // result from the task the dialog returned.
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            // No page is given, so the application's own root is loaded, with its menu bar and the
            // layer that holds the dialogs.
            ViewsWindow view(language, dark, { 1000, 600 });
            ASSERT_NE(view.window, nullptr);
            // Keyboard focus is checked and keys are sent below, which needs a window that is
            // really on screen.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
            const QString variant = variantName(dark, language);
            DialogRoutes* dialogs = view.shell->dialogs();

            // The task stays pending while the dialog is open, so it is kept here and awaited
            // after the keys are sent. The second argument is the text the field starts with,
            // empty in this case.
            auto named = dialogs->askText(pickText(u"Create Playlist"_s, u"创建歌单"_s), {},
                pickText(u"Please enter playlist name"_s, u"请输入歌单名"_s));
            view.settle(500ms);
            QQuickItem* card = view.find(u"dialogCard"_s);
            ASSERT_NE(card, nullptr);
            const QRectF cardBox = view.box(card);
            // The card has its full width here; the narrow window in the next test shows how it
            // shrinks.
            EXPECT_NEAR(cardBox.width(), 400, 0.5);
            EXPECT_NEAR(cardBox.center().x(), 500, 1);
            // Centred in the frame below the menu bar.
            EXPECT_NEAR(cardBox.center().y(), view.box(view.find(u"dialogRouteLayer"_s)).center().y(), 1);
            QQuickItem* confirm = view.find(u"textDialogConfirm"_s);
            QQuickItem* field = view.find(u"textDialogField"_s);
            ASSERT_TRUE(confirm && field);
            EXPECT_FALSE(confirm->isEnabled()) << "nothing typed yet";
            EXPECT_TRUE(cardBox.contains(view.box(confirm)));
            EXPECT_TRUE(cardBox.contains(view.box(field)));
            EXPECT_TRUE(field->hasActiveFocus());
            // The shell's shortcuts have to know that a text field has the focus, not just the
            // field itself.
            EXPECT_TRUE(view.shell->shortcuts()->textInputFocused());
            view.shoot(artifactsDir(), u"text-dialog-empty-"_s + variant);
            QTest::keyClick(view.window, Qt::Key_Return);
            view.settle(100ms);
            // The depth is 1 already, so this returns at once if all is well; the settling before
            // it gives a wrongly accepted Enter the time to close the dialog.
            waitUntil([&] { return (dialogs->depth()) == (1); }, 20s);
            EXPECT_EQ(dialogs->depth(), 1) << "Enter in the empty field does nothing";

            // The leading space is deliberate: the result below must be the text exactly as typed,
            // not trimmed.
            for (const char key : std::string_view(" Mix 1"))
                QTest::keyClick(view.window, key);
            view.settle(100ms);
            // The button follows the text through bindings, so it gets time to catch up on a slow
            // machine before the check.
            waitUntil([&] { return bool(confirm->isEnabled()); }, 20s);
            EXPECT_TRUE(confirm->isEnabled());
            view.shoot(artifactsDir(), u"text-dialog-typed-"_s + variant);
            QTest::keyClick(view.window, Qt::Key_Return);
            // Runs the event loop until the task ends, which happens only once the dialog has
            // handed over its text.
            EXPECT_EQ(runTask(std::move(named)), std::optional<QString>(u" Mix 1"_s));
            view.settle(100ms);
            // The focus flag may drop a little after the result arrives, so it is waited for
            // before it is checked.
            waitUntil([&] { return !(view.shell->shortcuts()->textInputFocused()); }, 20s);
            EXPECT_FALSE(view.shell->shortcuts()->textInputFocused());

            auto autoPlay = dialogs->askAutoPlay();
            // Read as soon as it shows: a loaded machine can spend a whole tick settling.
            ASSERT_TRUE(waitUntil([&] { return view.find(u"autoPlaySeconds"_s) != nullptr; }));
            QQuickItem* seconds = view.find(u"autoPlaySeconds"_s);
            // The countdown starts at 3, and only the first tick's time is available to see that.
            EXPECT_EQ(seconds->property("text").toString(), u"3"_s);
            view.settle(400ms);
            const QRectF autoCard = view.box(view.find(u"dialogCard"_s));
            EXPECT_NEAR(autoCard.width(), 400, 0.5);
            QQuickItem* cancel = view.find(u"autoPlayCancel"_s);
            EXPECT_TRUE(autoCard.contains(view.box(cancel)));
            view.shoot(artifactsDir(), u"auto-play-"_s + variant);
            // The item's box is in window coordinates, which is what the click expects.
            QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(cancel).center().toPoint());
            EXPECT_FALSE(runTask(std::move(autoPlay))) << "Cancel gives no result";
        }
    }
}

// Covers the ways a dialog ends without a button: a click beside the card, and a countdown left
// alone.
TEST_F(SharedViewsQml, BarrierClosesWithNoResultAndTheCountdownRunsOut)
{
    ViewsWindow view(AppLanguage::english, false, { 460, 600 });
    ASSERT_NE(view.window, nullptr);
    DialogRoutes* dialogs = view.shell->dialogs();
    auto named = dialogs->askText(u"Rename Playlist"_s, u"Old name"_s, {});
    view.settle(500ms);
    QQuickItem* card = view.find(u"dialogCard"_s);
    ASSERT_NE(card, nullptr);
    // The card slides in; on a loaded machine that can outlast the settling time.
    EXPECT_TRUE(waitUntil([&] { return QRectF(0, 0, 460, 600).contains(view.box(card)); }));
    view.settle(100ms);
    EXPECT_NEAR(view.box(card).width(), 460 - 96, 0.5) << "a narrow window";
    // The second argument of askText has to be in the field when it opens, so a rename starts from
    // the present name.
    EXPECT_EQ(view.find(u"textDialogField"_s)->property("text").toString(), u"Old name"_s);
    // A tap on the card stays there; one beside it closes the dialog.
    QTest::mouseClick(view.window, Qt::LeftButton, {}, view.box(card).topLeft().toPoint() + QPoint(8, 8));
    // As with Enter above, this pause is what lets a wrong close show before the depth is read.
    view.settle(100ms);
    waitUntil([&] { return (dialogs->depth()) == (1); }, 20s);
    EXPECT_EQ(dialogs->depth(), 1);
    // The card is 364 wide in a window of 460, which leaves 48 on each side, so x = 10 is beside
    // it.
    QTest::mouseClick(view.window, Qt::LeftButton, {}, QPoint(10, 590));
    // No value at all, rather than "Old name" or an empty text, so the caller can tell a dismissed
    // dialog from a confirmed one.
    EXPECT_EQ(runTask(std::move(named)), std::nullopt);

    auto autoPlay = dialogs->askAutoPlay();
    // Nobody touches the dialog. The limit of six seconds leaves the three ticks ample room on a
    // loaded machine.
    EXPECT_TRUE(runTask(std::move(autoPlay), 6s)) << "three ticks, then true";
    // The countdown has to remove its dialog as well as give the result.
    EXPECT_EQ(dialogs->depth(), 0);
}

// Without a GPU the window draws with Qt Quick's software renderer, which
// draws no shader effect: the style's shadowed parts of a switch and of a
// filled button must still draw there, in both themes. Each part is grabbed
// shown and hidden; a part that draws nothing leaves the two grabs alike.
// The renderer is chosen for the whole process, which runs this test alone.
TEST_F(SharedViewsQml, SwitchesAndFilledButtonsDrawUnderTheSoftwareRenderer)
{
    // Qt takes this choice only before the first window's scene graph is set up, so it comes ahead
    // of any ViewsWindow.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    for (const bool dark : { false, true }) {
        ViewsWindow view(AppLanguage::english, dark, { 400, 200 }, R"(
import QtQuick
import QtQuick.Controls
import Tolvane
ApplicationWindow {
    color: Shell.theme.background
    AppSwitch { objectName: "switchOff"; x: 20; y: 20 }
    AppSwitch { objectName: "switchOn"; x: 120; y: 20; checked: true }
    AppButton { objectName: "filled"; x: 20; y: 100; width: 160; highlighted: true; text: "Confirm" }
})");
        ASSERT_NE(view.window, nullptr);
        // With another renderer the grabs below would differ anyway and prove nothing, so the test
        // stops here.
        ASSERT_EQ(view.window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        // Each entry names a control by objectName and gives the dotted property path from it to
        // the part that is hidden.
        const struct
        {
            const char* control;
            const char* part;
        } parts[]
            = { { "switchOff", "indicator.handle" }, { "switchOn", "indicator.handle" }, { "filled", "background" } };
        for (const auto& [control, part] : parts) {
            QQuickItem* found = view.find(QLatin1StringView(control));
            ASSERT_NE(found, nullptr) << control;
            // Walks the path one property at a time. For "indicator.handle" the value is first the
            // switch, then its indicator, then the handle. Each name but the last has to lead to
            // an object, because the next step reads a property from it.
            QVariant value = QVariant::fromValue<QObject*>(found);
            for (const QString& step : QString::fromLatin1(part).split(u'.'))
                value = value.value<QObject*>()->property(step.toLatin1());
            auto* item = value.value<QQuickItem*>();
            ASSERT_NE(item, nullptr) << control << " has no " << part;
            // A grab renders the scene as it is now.
            const QRect box = view.box(item).toAlignedRect();
            const QImage shown = view.window->grabWindow().copy(box);
            item->setVisible(false);
            const QImage hidden = view.window->grabWindow().copy(box);
            // Shown again, so that the screenshot at the end has all its parts.
            item->setVisible(true);
            // QImage compares the pixels, so one that changed is enough to show that the part was
            // drawn.
            EXPECT_TRUE(shown != hidden) << control << "'s " << part << " draws nothing, dark " << dark;
        }
        view.shoot(artifactsDir(), dark ? u"software-controls-dark"_s : u"software-controls-light"_s);
    }
}

// Every shared view loads on its own without a warning.
TEST_F(SharedViewsQml, EverySharedViewLoadsWithoutAWarning)
{
    TestCovers covers;
    // An empty window that only hosts the views. The dark theme and Chinese are set so that
    // bindings to either are evaluated too.
    ViewsWindow view(AppLanguage::chinese, true, { 800, 600 },
        "import QtQuick\nimport QtQuick.Controls\nimport Tolvane\nApplicationWindow { color: Shell.theme.background }",
        &covers);
    ASSERT_NE(view.window, nullptr);
    // Component names with the properties they start with. Some names occur twice to reach other
    // states, such as the footer that failed and the one still loading.
    const std::pair<const char*, QVariantMap> views[] = {
        { "ListStatusFooter", { { u"failed"_s, true }, { u"width"_s, 300 } } },
        { "ListStatusFooter", { { u"loading"_s, true }, { u"padForControlBar"_s, true } } },
        { "EmptyStateView", {} },
        { "CoverLoadingBox", { { u"width"_s, 60 }, { u"height"_s, 60 } } },
        { "CoverImage", { { u"itemId"_s, u"al0"_s }, { u"size"_s, 64 }, { u"cornerRadius"_s, 32 } } },
        { "CoverTile", { { u"itemId"_s, u"none"_s }, { u"title"_s, u"无"_s } } },
        { "LetterIndexBar", { { u"letters"_s, QStringList { u"A"_s, u"B"_s } } } },
        { "IndexBubble", { { u"letter"_s, u"A"_s } } },
        { "ReorderableRow", { { u"isFirst"_s, true }, { u"width"_s, 300 } } },
        { "PressScaleButton", {} },
        { "FavoritesPlaylistCard", { { u"width"_s, 300 }, { u"height"_s, 200 } } },
        { "HoverCard", { { u"glyph"_s, u"\u2665"_s }, { u"label"_s, u"喜欢"_s } } },
        { "HoverCard", { { u"glyph"_s, u"\u2665"_s }, { u"compact"_s, true } } },
        { "AlbumCard", { { u"itemId"_s, u"al1"_s }, { u"playMark"_s, true } } },
        { "AlbumCard", { { u"title"_s, QString() } } },
        { "MarqueeText", { { u"text"_s, u"一行很长的文字"_s }, { u"width"_s, 40 } } },
        { "HoverUnderlineText", { { u"text"_s, u"刷新"_s } } },
        { "DialogCard", {} },
        { "TextInputDialog", { { u"title"_s, u"创建歌单"_s } } },
        { "AutoPlayDialog", {} },
    };
    for (const auto& [name, properties] : views) {
        // Taken anew for each view, so that a warning is blamed on the view that caused it and not
        // on later ones.
        const qsizetype before = qmltest::warnings().size();
        // The name becomes a file in the module's folder, for example qrc:/Tolvane/CoverTile.qml.
        QQmlComponent component(&view.engine, QUrl(u"qrc:/Tolvane/"_s + QLatin1StringView(name) + u".qml"_s));
        ASSERT_TRUE(component.isReady()) << name << component.errorString().toStdString();
        // The properties are set while the object is being created, so required ones are met and
        // no binding runs without them first.
        QObject* object = component.createWithInitialProperties(properties);
        ASSERT_NE(object, nullptr) << name;
        auto* item = qobject_cast<QQuickItem*>(object);
        ASSERT_NE(item, nullptr) << name;
        // Puts the view into the window's scene. This sets the visual parent and not the owner, so
        // the object still has to be deleted by hand.
        item->setParentItem(view.window->contentItem());
        // Longer than the 10 ms a lookup takes, so covers can arrive while the view is still
        // there.
        view.settle(60ms);
        // Deleted before the warnings are counted, so that those raised while it goes are caught
        // too.
        delete object;
        EXPECT_EQ(qmltest::warnings().size(), before) << name;
    }
    view.settle(100ms);
    // Three of the entries have an itemId, the CoverImage, the CoverTile and one AlbumCard, and
    // each has to ask for its cover, even the one whose id is unknown.
    waitUntil([&] { return (covers.asked) >= (3); }, 20s);
    EXPECT_GE(covers.asked, 3);
}

// Names and titles come from servers: a "<b>" in one is text, not markup.
TEST_F(SharedViewsQml, ServerTextIsShownAsPlainText)
{
    TestCovers covers;
    ViewsWindow view(AppLanguage::english, false, { 800, 600 },
        "import QtQuick\nimport QtQuick.Controls\nimport Tolvane\nApplicationWindow {}", &covers);
    ASSERT_NE(view.window, nullptr);
    // Holds tags and an entity, so a view that takes it for markup would show other characters
    // than these.
    const QString marked = u"<b>Bold</b> &amp; <i>it</i>"_s;
    const std::pair<const char*, QVariantMap> views[] = {
        { "CoverTile", { { u"title"_s, marked }, { u"subtitle"_s, marked } } },
        { "AlbumCard", { { u"title"_s, marked }, { u"subtitle"_s, marked } } },
        { "HoverCard", { { u"label"_s, marked } } },
        { "MarqueeText", { { u"text"_s, marked }, { u"width"_s, 40 } } },
        { "HoverUnderlineText", { { u"text"_s, marked } } },
        { "ConfirmDialog", { { u"text"_s, marked } } },
    };
    for (const auto& [name, properties] : views) {
        QQmlComponent component(&view.engine, QUrl(u"qrc:/Tolvane/"_s + QLatin1StringView(name) + u".qml"_s));
        ASSERT_TRUE(component.isReady()) << name << component.errorString().toStdString();
        // The view has no owner, so the pointer deletes it after each round, and also when an
        // assertion leaves the test early.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        ASSERT_NE(item, nullptr) << name;
        item->setParentItem(view.window->contentItem());
        view.settle(30ms);
        int shown = 0;
        // Searches all levels below the view, but doesn't include the view itself.
        for (QQuickItem* text : item->findChildren<QQuickItem*>()) {
            // The class is matched by name because Qt has no public header for it; types derived
            // from it, such as Label, match too.
            if (!text->inherits("QQuickText") || text->property("text").toString() != marked)
                continue;
            ++shown;
            // 0 is Text.PlainText. The default, AutoText, guesses from the content and would draw
            // this text as markup.
            EXPECT_EQ(text->property("textFormat").toInt(), 0) << name << " draws markup";
        }
        // Needed for views whose root is the text item, since the search above leaves the root
        // out.
        if (item->inherits("QQuickText") && item->property("text").toString() == marked) {
            ++shown;
            EXPECT_EQ(item->property("textFormat").toInt(), 0) << name << " draws markup";
        }
        // Guards the checks above: a view that never showed the text would otherwise pass without
        // having been looked at.
        EXPECT_GT(shown, 0) << name;
    }
}

// Gathers the views that can leave work behind: three that look up covers, a text that starts
// scrolling after 10 ms, a text dialog that takes the focus and a dialog with a running countdown.
const QByteArray lifecyclePage = R"(
import QtQuick
import Tolvane

Item {
    width: 600
    height: 400
    CoverImage { itemId: "al0"; size: 48 }
    CoverTile { itemId: "al1"; title: "T"; x: 60 }
    AlbumCard { itemId: "al2"; x: 200 }
    MarqueeText { width: 50; text: "a long line that overflows"; startDelay: 10; y: 200 }
    LetterIndexBar { letters: ["A", "B"]; x: 560 }
    HoverCard { label: "x"; y: 300 }
    TextInputDialog { width: 600; height: 400; title: "t" }
    AutoPlayDialog { width: 600; height: 400 }
}
)";

// A view made and dropped a hundred times leaves nothing of itself: every
// object it made is gone, and lookups that end after it went touch nothing.
TEST_F(SharedViewsQml, AViewOpenedAndClosedAHundredTimesLeavesNothingBehind)
{
    TestCovers covers;
    // Longer than either pause in the loop below, so a page is always deleted while its lookups
    // are still running.
    covers.delay = 150ms;
    ViewsWindow view(AppLanguage::english, false, { 800, 600 },
        "import QtQuick\nimport QtQuick.Controls\nimport Tolvane\nApplicationWindow {}", &covers);
    ASSERT_NE(view.window, nullptr);
    // Compiled once and instantiated in each round, so the rounds differ only in the objects they
    // make.
    QQmlComponent component(&view.engine);
    component.setData(lifecyclePage, QUrl(u"qrc:/Tolvane/TestLifecyclePage.qml"_s));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();

    // A QPointer turns null when its object is destroyed, which is how the survivors are found at
    // the end.
    QList<QPointer<QObject>> made;
    for (int round = 0; round < 100; ++round) {
        auto* page = qobject_cast<QQuickItem*>(component.create());
        ASSERT_NE(page, nullptr);
        page->setParentItem(view.window->contentItem());
        // Most rounds drop the page almost at once; every tenth lets it live long enough for the
        // scrolling text to start.
        view.settle(round % 10 == 0 ? 40ms : 5ms);
        // Collected just before the deletion, so objects the page made after loading are included.
        for (QObject* object : page->findChildren<QObject*>())
            made.append(object);
        made.append(page);
        delete page;
    }
    // Objects given to deleteLater() go only when this event is delivered, so it is sent
    // explicitly instead of waiting for an event loop to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Every lookup that was running ends now, after its view.
    view.settle(400ms);
    // Once more, for anything that the late lookups have scheduled for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int alive = 0;
    QStringList kinds;
    for (const QPointer<QObject>& object : made) {
        if (object) {
            ++alive;
            kinds.append(QString::fromLatin1(object->metaObject()->className()));
        }
    }
    // Asks for more than ten objects a round on average, so a page that came up nearly empty can't
    // pass as one that leaves nothing behind.
    EXPECT_GT(made.size(), 100 * 10);
    // Names the classes of up to ten survivors, which points to the view that leaks.
    EXPECT_EQ(alive, 0) << kinds.mid(0, 10).join(u", "_s).toStdString();
    EXPECT_EQ(view.shell->dialogs()->depth(), 0) << "no countdown outlived its dialog";
    EXPECT_FALSE(view.shell->shortcuts()->textInputFocused());
    // Without any lookup the claim about late ones would not have been tested.
    EXPECT_GT(covers.asked, 0);
}

// A playlist whose name runs long, and one whose count the server is not asked for.
class TargetReads final : public PlaylistTargetReads
{
public:
    QCoro::Task<QList<LibraryPlaylist>> playlists() override
    {
        LibraryPlaylist mine(u"subsonic"_s, u"srv"_s, u"default"_s);
        mine.id = u"p1"_s;
        mine.name = pickText(u"Songs for a long drive through the night and the morning after"_s,
            u"一首长长的夜路歌单，从深夜一直开到第二天早上"_s);
        mine.songCount = 12;
        // Copies the first playlist, so the two differ only in id, name and count. The count of 0
        // is the edge case.
        LibraryPlaylist empty = mine;
        empty.id = u"p2"_s;
        empty.name = u"Lo-fi"_s;
        empty.songCount = 0;
        co_return QList<LibraryPlaylist> { mine, empty };
    }
    // Appears again in the test as the count expected on the first row.
    QCoro::Task<int> favoriteCount() override { co_return 128; }
    QCoro::Task<std::optional<int>> serverSongCount(LibraryPlaylist) override { co_return std::nullopt; }
};

// The first album card sits at 24, 24 and the cards are 24 apart, which the test's measurements
// rely on. The page starts with no targets; the test sets the property once its model exists. The
// third album card has no title and no known cover, and the last hover card is a compact one
// without a label.
const QByteArray cardsPage = R"(
import QtQuick
import QtQuick.Controls
import Tolvane

ApplicationWindow {
    id: page
    property var targets: null
    color: "#FF202124"

    Row {
        id: albums
        x: 24
        y: 24
        spacing: 24
        AlbumCard { objectName: "focusedCard"; itemId: "al0"; title: Texts.pick("Blue Hour", "蓝调时刻"); subtitle: "Nora Vale"; playMark: true; focus: true }
        AlbumCard { objectName: "plainCard"; itemId: "al1"; title: Texts.pick("A very long album title", "一个很长很长的专辑名字"); subtitle: "The Long Names" }
        AlbumCard { itemId: "none"; title: ""; cornerRadius: 60; contain: false }
    }
    Row {
        x: 24
        y: 260
        spacing: 16
        HoverCard { objectName: "bothCard"; glyph: "\u2665"; label: Texts.pick("Favorites", "我喜欢的"); idleColor: "#61000000" }
        HoverCard { objectName: "labelCard"; label: Texts.pick("Play Queue", "播放队列"); selected: true; idleColor: "#3DFFFFFF" }
        HoverCard { glyph: "\u2699"; iconSize: 18; compact: true }
    }
    Rectangle {
        x: 520
        y: 24
        width: 320
        height: 300
        radius: 12
        color: Shell.theme.surface
        FavoritesPlaylistCard {
            objectName: "targetsList"
            anchors.fill: parent
            targets: page.targets
        }
    }
}
)";

// The cards of the remote-control screens and the add-to-playlist targets.
TEST_F(Screens, AlbumAndHoverCardsAndPlaylistTargets)
{
    TestCovers covers;
    for (const bool dark : { false, true }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
            ViewsWindow view(language, dark, { 900, 380 }, cardsPage, &covers);
            ASSERT_NE(view.window, nullptr);
            const QString variant = variantName(dark, language);
            // Declared ahead of the model that is handed them, so that they are destroyed after
            // it.
            TargetReads reads;
            EventBus bus;
            PlaylistTargetsModel targets({ u"s1"_s }, reads, PlaylistTargetChoices::none(), bus);
            // The list on the page is bound to this property, so setting it is what fills the
            // rows.
            view.window->setProperty("targets", QVariant::fromValue(&targets));
            // A press on a HoverCard gives it the focus the remote would.
            QQuickItem* labelCard = view.find(u"labelCard"_s);
            ASSERT_NE(labelCard, nullptr);
            // Takes the focus away from the album card first, so the card below gains it through a
            // real change and not just from its initial setting.
            labelCard->forceActiveFocus();
            view.settle(50ms);
            view.find(u"focusedCard"_s)->forceActiveFocus();
            // One row for the favourites and one for each of the two playlists.
            ASSERT_TRUE(waitUntil([&] { return view.findAll(u"targetRow"_s).size() == 3; }));
            // Lets the focused cover finish growing before it is measured.
            view.settle(500ms);

            // Focused: the cover grows by 8 to the left, the top and the right.
            const QRectF focusedCover
                = view.box(view.find(u"focusedCard"_s)->findChild<QQuickItem*>(u"albumCardCover"_s));
            const QRectF plainCover = view.box(view.find(u"plainCard"_s)->findChild<QQuickItem*>(u"albumCardCover"_s));
            // 120 plus 8 on either side makes 136; the card without focus keeps its 120.
            EXPECT_NEAR(focusedCover.width(), 136, 0.5);
            EXPECT_NEAR(focusedCover.left(), 24 - 8, 0.5);
            EXPECT_NEAR(focusedCover.top(), 24 - 8, 0.5);
            EXPECT_NEAR(plainCover.width(), 120, 0.5);
            // Growing by 8 uses a third of the 24 between the cards, so the neighbour stays clear.
            EXPECT_FALSE(focusedCover.intersects(plainCover));
            EXPECT_TRUE(view.find(u"playBadge"_s)->isVisible());

            // 4 between glyph and label only when there are both.
            const QQuickItem* both = view.find(u"bothCard"_s)->findChild<QQuickItem*>(u"hoverCardRow"_s);
            // This card has a label and no glyph, so a gap would push the label off centre.
            const QQuickItem* labelOnly = labelCard->findChild<QQuickItem*>(u"hoverCardRow"_s);
            ASSERT_TRUE(both && labelOnly);
            EXPECT_DOUBLE_EQ(both->property("spacing").toDouble(), 4);
            EXPECT_DOUBLE_EQ(labelOnly->property("spacing").toDouble(), 0);

            const auto rows = view.findAll(u"targetRow"_s);
            const QRectF listBox = view.box(view.find(u"targetsList"_s));
            for (QQuickItem* row : rows)
                EXPECT_TRUE(listBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(view.box(row))) << variant.toStdString();
            QStringList counts;
            for (QQuickItem* count : view.findAll(u"targetCount"_s))
                counts.append(count->property("text").toString());
            // The favourites come first, with the 128 from TargetReads, put through the same
            // formatting the model uses.
            EXPECT_EQ(counts.first(), PlaylistTargetsModel::countText(128));
            // The first playlist's name is long in both languages to make it wrap; it may take two
            // lines but no more.
            for (QQuickItem* name : view.findAll(u"targetName"_s))
                EXPECT_LE(name->property("lineCount").toInt(), 2);
            view.shoot(artifactsDir(), u"cards-"_s + variant);
        }
    }
}

} // namespace
