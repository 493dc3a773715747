// The decisions behind the shared list views, cards and dialogs, without a window.

#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "covers/CoverViewModel.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "shell/CustomBackgroundPageModel.h"
#include "shell/DialogRoutes.h"
#include "shell/LetterIndexModel.h"
#include "shell/MarqueeModel.h"
#include "shell/PlaylistTargetsModel.h"
#include "shell/Scheduler.h"
#include "shell/ViewTexts.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs the event loop for the whole given time: the condition handed to waitUntil stays false, so
// the wait ends by its timeout. The tests use it where nothing is expected to happen and where a
// short lookup needs time to finish, so the time passed has to be longer than that lookup.
void processEventsFor(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

// One row of the join table. A missing part is nullopt, which differs from a part made of blanks.
struct JoinCase
{
    std::optional<QString> title;
    std::optional<QString> artist;
    QString joined;
};

TEST(ViewTexts, JoinTitleArtist)
{
    // The separator goes between two real parts. A title of blanks gets no separator, yet its
    // blanks are kept: two spaces and "Artist" give "  Artist". With neither part the result is
    // empty; Qt compares a null and an empty QString as equal, so the last row accepts both.
    const JoinCase cases[] = {
        { u"Song"_s, u"Artist"_s, u"Song - Artist"_s },
        { u"Song"_s, std::nullopt, u"Song"_s },
        { std::nullopt, u"Artist"_s, u"Artist"_s },
        { u"  "_s, u"Artist"_s, u"  Artist"_s },
        { u"晴天"_s, u"周杰伦"_s, u"晴天 - 周杰伦"_s },
        { std::nullopt, std::nullopt, QString() },
    };
    // The joined text is printed with a failure to show which row it was; the last row prints
    // nothing there.
    for (const JoinCase& c : cases)
        EXPECT_EQ(joinTitleArtist(c.title, c.artist), c.joined) << c.joined.toStdString();
}

// listEndText takes its first argument if there is one, then the end text, then the default of the
// current language. listFooterText looks at the error flag before the loading flag and falls back
// to the end text when both are false.
TEST(ViewTexts, FooterTextPrefersErrorThenLoadingThenTheEndText)
{
    EXPECT_EQ(listEndText(std::nullopt, std::nullopt), u"No more data"_s);
    // An empty end text counts as no end text, so the default appears here too.
    EXPECT_EQ(listEndText(std::nullopt, QString()), u"No more data"_s);
    EXPECT_EQ(listEndText(std::nullopt, u"The end"_s), u"The end"_s);
    EXPECT_EQ(listEndText(u"A quote"_s, u"The end"_s), u"A quote"_s);
    // Both flags are set here, which is what shows that the error wins over the loading text.
    EXPECT_EQ(listFooterText(true, true, u"end"_s), u"Load Error"_s);
    EXPECT_EQ(listFooterText(false, true, u"end"_s), u"Loading..."_s);
    EXPECT_EQ(listFooterText(false, false, u"end"_s), u"end"_s);
    // The language is global state that outlives this test. It is set back to English below
    // because other tests in this program compare English texts.
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(listEndText(std::nullopt, std::nullopt), u"到底啦"_s);
    EXPECT_EQ(listFooterText(true, false, {}), u"加载失败"_s);
    setCurrentLanguage(AppLanguage::english);
}

// One row of the marquee table: the inputs first, from textWidth to centerWhenFits, then what the
// model must answer. Widths and positions share one unit, and the delay and the duration are in
// the milliseconds of the manual clock.
struct MarqueeCase
{
    const char* name;
    double textWidth;
    double available;
    double speed;
    bool stopAtEnd;
    int startDelay;
    bool centerWhenFits;
    // Decides how far the test goes: a row with false ends after the check that no timer is
    // pending, so its target, duration and restsAt are not compared.
    bool scrolls;
    // Where the scroll ends. When it stops at the end this is the overflow, 300 - 200 = 100; when
    // it wraps it is the text width and 10 more, 300 + 10 = 310.
    double target;
    int duration;
    // Space before a text that fits and is centred: (200 - 100) / 2 = 50. It is 0 in the other
    // rows.
    double leading;
    // Position once the scroll is over: the target when stopAtEnd is set, otherwise 0, because a
    // wrapped text is back at its start.
    double restsAt;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarqueeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const MarqueeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Marquee : public testing::TestWithParam<MarqueeCase>
{
};

// Walks one row through the whole life of a scroll: waiting, scrolling, resting, and starting
// again for a new text. The manual clock moves time by exact steps, so each change is checked one
// millisecond before it is due and again when it is due.
TEST_P(Marquee, ScrollsOnceAfterTheDelay)
{
    const MarqueeCase c = GetParam();
    ManualScheduler clock;
    MarqueeModel model(clock);
    // All options are set before the widths, so the timer that starts with the overflow already
    // uses the delay and speed of the row.
    model.setSpeed(c.speed);
    model.setStopAtEnd(c.stopAtEnd);
    model.setStartDelay(c.startDelay);
    model.setCenterWhenFits(c.centerWhenFits);
    model.setAvailableWidth(c.available);
    model.setTextWidth(c.textWidth);
    EXPECT_EQ(model.overflowing(), c.scrolls);
    EXPECT_DOUBLE_EQ(model.leadingSpace(), c.leading);

    clock.advance(c.startDelay - 1);
    EXPECT_FALSE(model.scrolling());
    clock.advance(1);
    EXPECT_EQ(model.scrolling(), c.scrolls);
    // A text that fits must not leave a timer behind, or it would fire later for nothing.
    if (!c.scrolls) {
        EXPECT_EQ(clock.pendingCount(), 0u);
        return;
    }
    EXPECT_DOUBLE_EQ(model.scrollTarget(), c.target);
    EXPECT_EQ(model.scrollDuration(), c.duration);
    clock.advance(c.duration - 1);
    EXPECT_TRUE(model.scrolling());
    clock.advance(1);
    EXPECT_FALSE(model.scrolling());
    EXPECT_DOUBLE_EQ(model.position(), c.restsAt);

    // The same text never scrolls twice; a new one does.
    model.setAvailableWidth(c.available - 1);
    // The width goes one down and back again, as in a window resize. Waiting a full delay and
    // duration afterwards would reveal a second scroll, but the position stays where the first one
    // left it.
    model.setAvailableWidth(c.available);
    clock.advance(c.startDelay + c.duration);
    EXPECT_DOUBLE_EQ(model.position(), c.restsAt);
    QSignalSpy scroll(&model, &MarqueeModel::scrollChanged);
    // The text is 50 wider, so it counts as new and overflows again. The position returns to 0 at
    // once, before the delay has passed; in the row that stops at the end it was 100 until now.
    model.setTextWidth(c.textWidth + 50);
    EXPECT_DOUBLE_EQ(model.position(), 0) << "a new text starts at its beginning";
    clock.advance(c.startDelay);
    EXPECT_TRUE(model.scrolling());
}

INSTANTIATE_TEST_SUITE_P(Lines, Marquee,
    testing::Values(MarqueeCase { "StopsAtTheEnd", 300, 200, 40, true, 1000, false, true, 100, 1453, 0, 100 },
        MarqueeCase { "WrapsToTheStart", 300, 200, 20, false, 3000, false, true, 310, 9011, 0, 0 },
        MarqueeCase { "FitsAndStays", 150, 200, 40, true, 1000, false, false, 0, 0, 0, 0 },
        MarqueeCase { "FitsAndIsCentred", 100, 200, 40, true, 1000, true, false, 0, 0, 50, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The inner block destroys the model while its start delay is still running. The clock lives on
// and must hold no callback that leads to the destroyed model.
TEST(MarqueeTimers, GoingAwayCancelsThem)
{
    ManualScheduler clock;
    {
        MarqueeModel model(clock);
        model.setAvailableWidth(100);
        model.setTextWidth(300);
        // Setting two widths leaves one timer, not one for each call.
        EXPECT_EQ(clock.pendingCount(), 1u);
    }
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// The countdown starts in its constructor and loses one each 1000 ms: 2 after the first second, 1
// after the second, 0 after the third. The elapsed signal comes together with the 0 and not
// before.
TEST(AutoPlayCountdown, ThreeTicksThenDoneOrCancelled)
{
    ManualScheduler clock;
    AutoPlayCountdown countdown(clock);
    QSignalSpy elapsed(&countdown, &AutoPlayCountdown::elapsed);
    EXPECT_EQ(countdown.secondsLeft(), 3);
    clock.advance(999);
    EXPECT_EQ(countdown.secondsLeft(), 3);
    clock.advance(1);
    EXPECT_EQ(countdown.secondsLeft(), 2);
    clock.advance(1000);
    EXPECT_EQ(countdown.secondsLeft(), 1);
    EXPECT_EQ(elapsed.count(), 0);
    clock.advance(1000);
    EXPECT_EQ(countdown.secondsLeft(), 0);
    EXPECT_EQ(elapsed.count(), 1);
    EXPECT_FALSE(countdown.running());
    EXPECT_EQ(clock.pendingCount(), 0u);

    // The first countdown has no timer left by now, so the pending count checked below is that of
    // this one alone.
    AutoPlayCountdown cancelled(clock);
    QSignalSpy never(&cancelled, &AutoPlayCountdown::elapsed);
    clock.advance(2000);
    cancelled.cancel();
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(5000);
    EXPECT_EQ(never.count(), 0);
    // Cancelling freezes the number: two of three seconds had passed, and the 5000 ms after that
    // change nothing.
    EXPECT_EQ(cancelled.secondsLeft(), 1);
}

// Each ask call opens its dialog right away and returns a task that ends when the dialog is
// closed. The test can therefore close the dialog first and read the answer afterwards with
// runTask.
TEST(DialogRoutes, ResultsOfTheRouteDialogs)
{
    DialogRoutes routes;
    // The text exactly as typed, blanks included; the barrier gives none.
    auto typed = routes.askText(u"Create Playlist"_s, {}, u"Please enter playlist name"_s);
    // The dialog is on the stack although nobody has awaited the task yet: a QCoro task runs up to
    // its first suspension when it is called.
    ASSERT_EQ(routes.depth(), 1);
    EXPECT_EQ(routes.openDialogs().first().url, QUrl(u"qrc:/Tolvane/TextInputDialog.qml"_s));
    routes.pop(u"  "_s);
    EXPECT_EQ(runTask(std::move(typed)), std::optional<QString>(u"  "_s));
    auto dismissed = routes.askText(u"Rename Playlist"_s, u"Old"_s, {});
    routes.dismiss();
    EXPECT_EQ(runTask(std::move(dismissed)), std::nullopt);
    EXPECT_EQ(routes.depth(), 0);

    auto played = routes.askAutoPlay();
    routes.pop(true);
    EXPECT_TRUE(runTask(std::move(played)));
    auto cancelled = routes.askAutoPlay();
    // Closing without a value counts as a no for the auto play question, so its caller gets a
    // plain bool and no third state.
    routes.pop();
    EXPECT_FALSE(runTask(std::move(cancelled)));

    // A second dialog closes first; the one below keeps waiting.
    auto lower = routes.pushDialogRoute(QUrl(u"qrc:/Tolvane/AutoPlayDialog.qml"_s));
    // Two dialogs are open now. pop takes the upper one, so "x" belongs to the upper task, and the
    // lower one gets its own value from the next pop.
    auto upper = routes.pushDialogRoute(QUrl(u"qrc:/Tolvane/TextInputDialog.qml"_s));
    routes.pop(u"x"_s);
    EXPECT_EQ(runTask(std::move(upper)), std::optional<QVariant>(u"x"_s));
    EXPECT_EQ(routes.depth(), 1);
    routes.pop(true);
    EXPECT_EQ(runTask(std::move(lower)), std::optional<QVariant>(true));

    // An empty text is refused, while a single blank is accepted, in line with the blanks that
    // askText handed back above.
    EXPECT_FALSE(DialogRoutes::acceptsText(QString()));
    EXPECT_TRUE(DialogRoutes::acceptsText(u" "_s));
    // The card leaves 96 of the window width free and stops growing at 400: 496 - 96 is exactly
    // 400, 495 gives 399 and 360 gives 264.
    EXPECT_DOUBLE_EQ(DialogRoutes::cardWidth(1000), 400);
    EXPECT_DOUBLE_EQ(DialogRoutes::cardWidth(496), 400);
    EXPECT_DOUBLE_EQ(DialogRoutes::cardWidth(495), 399);
    EXPECT_DOUBLE_EQ(DialogRoutes::cardWidth(360), 264);
}

// The task outlives the object that created it. Destroying the host has to finish the open dialogs
// without a value, which askAutoPlay reports as false; otherwise a caller would wait for a dialog
// that no longer exists.
TEST(DialogRoutes, AHostThatGoesAnswersItsOpenDialogsWithNone)
{
    auto routes = std::make_unique<DialogRoutes>();
    auto waiting = routes->askAutoPlay();
    routes.reset();
    EXPECT_FALSE(runTask(std::move(waiting)));
}

// The slot under the pointer is the offset divided by the slot height, rounded down. With four
// slots of 20 the offsets 1 and 15 fall into slot 0, 25 into 1, 45 into 2 and 79 into 3.
TEST(LetterIndex, DragAnnouncesTheLetterUnderThePointerAndReleaseClearsIt)
{
    LetterIndexModel model;
    model.setLetters({ u"A"_s, u"B"_s, u"C"_s, u"#"_s });
    model.setSlotHeight(20);
    QSignalSpy chosen(&model, &LetterIndexModel::letterChosen);
    QSignalSpy released(&model, &LetterIndexModel::released);
    for (const double offset : { 1.0, 15.0, 25.0, 45.0, 79.0 })
        model.dragTo(offset);
    // Five drags give five signals: the letter is announced again even when the pointer stays in
    // the same slot, as it does from 1 to 15.
    ASSERT_EQ(chosen.count(), 5);
    const QList<int> indices { 0, 0, 1, 2, 3 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(chosen.at(i).at(0).toInt(), indices.at(i));
    // The second argument is the middle of the slot: slot 2 begins at 40 and half a slot is 10, so
    // 50, wherever in the slot the pointer is.
    EXPECT_DOUBLE_EQ(chosen.at(3).at(1).toDouble(), 50);
    EXPECT_EQ(model.selectedIndex(), 3);
    // Past the last letter: nothing.
    model.dragTo(80);
    // 80 is the first offset behind the last slot and -3 lies above the first one. Both leave the
    // selection as it was; it is release that sets it to -1.
    model.dragTo(-3);
    EXPECT_EQ(chosen.count(), 5);
    EXPECT_EQ(model.selectedIndex(), 3);
    model.release();
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(model.selectedIndex(), -1);
}

// identityText joins the type, the id and the texts with dashes, and fields that are not set stay
// as empty places. "0-1---A/B" is type 0, id 1, two empty fields and the artist with its slash
// unchanged. Keeping the places means a text cannot slip into the field of another.
TEST(CoverSourceKey, EveryIdentifyingTextAndTheTypeTellSourcesApart)
{
    CoverRequest album;
    album.id = u"1"_s;
    album.artist = u"A/B"_s;
    CoverRequest artist = album;
    artist.type = CoverType::artist;
    EXPECT_EQ(album.identityText(), u"0-1---A/B"_s);
    EXPECT_NE(album.identityText(), artist.identityText());
    CoverRequest song = album;
    song.title = u"T"_s;
    EXPECT_NE(album.identityText(), song.identityText());
}

// Cover lookups answered by the test, one request at a time.
struct FakeCovers
{
    // The ids in the order in which their lookups began. Repeats are kept, so the length of the
    // list is the number of lookups.
    QList<QString> asked;
    QMap<QString, QString> files; // item id -> file
    // Long enough for a test to see loading() as true; a test that needs more time in the middle
    // of a lookup raises it.
    std::chrono::milliseconds delay { 20 };

    CoverViewModel::Lookup lookup()
    {
        return [this](CoverRequest request) -> QCoro::Task<CoverResult> {
            // Noted before the wait, so a lookup counts from its start, even if nobody is left to
            // take the answer.
            asked.append(request.id);
            co_await QCoro::sleepFor(delay);
            CoverResult result;
            // An id that is not in the map gives a result without a file, which is how the tests
            // make an item that has no cover.
            if (files.contains(request.id))
                result.file = files.value(request.id);
            co_return result;
        };
    }
};

// Follows one view through several items. The rule checked all along is that one lookup runs at a
// time and that a change during a lookup leads to another one after it, not beside it.
TEST(CoverLoading, FirstLookupReuseForAnotherItemAndNoOverlap)
{
    FakeCovers covers;
    covers.files.insert(u"a"_s, u"/covers/a.jpg"_s);
    EventBus bus;
    CoverViewModel model(covers.lookup(), &bus);
    processEventsFor(30ms);
    EXPECT_TRUE(covers.asked.isEmpty()) << "a view without a source asks for nothing";

    CoverRequest request;
    request.id = u"a"_s;
    model.setRequest(request);
    ASSERT_TRUE(waitUntil([&] { return model.loading(); }));
    // Builds during the lookup start nothing.
    model.load();
    model.setTitle(u"x"_s);
    // The title changed during the lookup: one more lookup, after it.
    ASSERT_TRUE(waitUntil([&] { return covers.asked.size() == 2 && !model.loading(); }));
    EXPECT_EQ(model.imageFile(), std::optional<QString>(u"/covers/a.jpg"_s));

    // Reused for another album: it asks again, keeping the picture until the new file is there.
    request.id = u"b"_s;
    covers.files.insert(u"b"_s, u"/covers/b.jpg"_s);
    // The whole request is replaced, so the title "x" set above is gone as well.
    model.setRequest(request);
    ASSERT_TRUE(waitUntil([&] { return model.loading(); }));
    // The old picture is still there while the lookup for b runs, so a reused view does not flash
    // empty.
    EXPECT_EQ(model.imageFile(), std::optional<QString>(u"/covers/a.jpg"_s));
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_EQ(model.imageFile(), std::optional<QString>(u"/covers/b.jpg"_s));

    // An item without a cover ends with none; another item after it is still asked for.
    request.id = u"none"_s;
    model.setRequest(request);
    // loading() is false before a lookup starts as well as after it ends, so it is not enough
    // alone. The missing file shows that the answer without a cover has arrived and replaced the
    // picture of b.
    ASSERT_TRUE(waitUntil([&] { return model.loadStarted() && !model.loading() && !model.imageFile(); }));
    request.id = u"a"_s;
    model.setRequest(request);
    ASSERT_TRUE(waitUntil([&] { return model.imageFile().has_value(); }));
    // Longer than the 20 ms of a lookup, so one too many would show up in the list below.
    processEventsFor(50ms);
    // The first a is the request itself and the second one comes from the title change. The last a
    // is looked up again although its file was found before.
    const QList<QString> asked { u"a"_s, u"a"_s, u"b"_s, u"none"_s, u"a"_s };
    EXPECT_EQ(covers.asked, asked);
}

// A view without a picture retries when a connection attempt has ended. The table goes from events
// that must be ignored to the one that counts.
TEST(CoverLoading, DelayedFirstLookupAndRetryAfterTheServerConnected)
{
    FakeCovers covers;
    EventBus bus;
    CoverViewModel model(covers.lookup(), &bus);
    model.setDelayLoad(true);
    CoverRequest request;
    request.id = u"late"_s;
    model.setRequest(request);
    // Half of the delay: with the delay ignored, the lookup would have been noted by now.
    processEventsFor(200ms);
    EXPECT_TRUE(covers.asked.isEmpty()) << "waits 400 ms";
    ASSERT_TRUE(waitUntil([&] { return covers.asked.size() == 1 && !model.loading(); }, 20s));

    // The kind and the running flag both matter: a connection that is just starting and another
    // task that has ended do not trigger a retry.
    const struct
    {
        BackgroundTaskType kind;
        bool running;
        bool retries;
    } events[] = {
        { BackgroundTaskType::connectServer, true, false },
        { BackgroundTaskType::loadingData, false, false },
        { BackgroundTaskType::connectServer, false, true },
    };
    for (const auto& e : events) {
        BackgroundTaskEvent event;
        event.kind = e.kind;
        event.running = e.running;
        const qsizetype before = covers.asked.size();
        // The file appears just before the event that retries. The first lookup therefore ended
        // without a picture, and the retry is the one that finds it.
        if (e.retries)
            covers.files.insert(u"late"_s, u"/covers/late.jpg"_s);
        bus.fire(event);
        // Gives the bus time to deliver and a lookup of 20 ms time to finish before the count is
        // compared.
        processEventsFor(60ms);
        EXPECT_EQ(covers.asked.size(), before + (e.retries ? 1 : 0)) << enumName(e.kind).toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return model.imageFile().has_value(); }));
    // With a picture the next connection asks nothing.
    BackgroundTaskEvent connected;
    bus.fire(connected);
    processEventsFor(60ms);
    // One delayed first lookup and one retry.
    EXPECT_EQ(covers.asked.size(), 2);
}

// A cover view whose lookup is still running when the view goes: the late
// answer touches nothing, and nothing of the view is left on the bus.
TEST(CoverLoading, ALookupEndingAfterItsViewWentChangesNothing)
{
    FakeCovers covers;
    // Leaves enough time to delete the view while its lookup is still waiting.
    covers.delay = 100ms;
    covers.files.insert(u"a"_s, u"/covers/a.jpg"_s);
    EventBus bus;
    QSignalSpy* spy = nullptr;
    {
        auto* model = new CoverViewModel(covers.lookup(), &bus);
        // The spy is made on its own so that it outlives the view; its recorded count can still be
        // read once the sender is gone.
        spy = new QSignalSpy(model, &CoverViewModel::coverLoaded);
        CoverRequest request;
        request.id = u"a"_s;
        model->setRequest(request);
        ASSERT_TRUE(waitUntil([&] { return model->loading(); }));
        delete model;
    }
    // Twice the delay of the lookup, so the late answer has arrived when the signal count is
    // checked.
    processEventsFor(200ms);
    EXPECT_EQ(spy->count(), 0);
    delete spy;
    EXPECT_EQ(covers.asked.size(), 1);
}

// Plays both roles the model needs, reading the playlists and carrying out the choice, and notes
// what it was asked. The tests change its fields between loads to change the answers.
struct TargetsFixture final : public PlaylistTargetReads, public PlaylistTargetChoices
{
    QList<LibraryPlaylist> stored;
    int favorites = 7;
    QStringList starred;
    QList<std::pair<QStringList, QString>> added;
    QStringList countsAsked;

    QCoro::Task<QList<LibraryPlaylist>> playlists() override { co_return stored; }
    QCoro::Task<int> favoriteCount() override { co_return favorites; }
    // Gives 42 for each playlist, a number that no stored playlist here has, so a count from the
    // server can be told from a stored one.
    QCoro::Task<std::optional<int>> serverSongCount(LibraryPlaylist playlist) override
    {
        countsAsked.append(playlist.id);
        co_return 42;
    }
    void starChosenSongs(QStringList ids) override { starred = ids; }
    void addChosenSongs(QStringList ids, QString playlist) override { added.append({ ids, playlist }); }
    // Builds a stored playlist. The row id gets a prefix and so differs from the item id, and any
    // rules text, even "{}", makes the playlist a smart one.
    static LibraryPlaylist playlist(const QString& id, int songs, bool smart = false)
    {
        LibraryPlaylist p(u"subsonic"_s, u"srv"_s, u"default"_s);
        p.id = id;
        p.rowId = u"row-"_s + id;
        p.name = u"List "_s + id;
        p.songCount = songs;
        if (smart)
            p.rules = u"{}"_s;
        return p;
    }
};

// Row 0 is Favorites and the plain playlists follow in their stored order. Tapping row 0 stars the
// songs, and tapping a later row adds them to that playlist.
TEST(PlaylistTargets, FavoritesThenPlainPlaylistsAndTheTapsCallTheirOperations)
{
    TargetsFixture f;
    f.stored = { TargetsFixture::playlist(u"p1"_s, 3), TargetsFixture::playlist(u"smart"_s, 9, true),
        TargetsFixture::playlist(u"p2"_s, 0) };
    EventBus bus;
    PlaylistTargetsModel model({ u"s1"_s, u"s2"_s }, f, f, bus);
    // The Favorites row exists before anything has been loaded.
    EXPECT_EQ(model.rowCount(), 1);
    runTask(model.loadPlaylistCards());
    ASSERT_EQ(model.rowCount(), 3) << "playlists + 1, the smart one left out";
    auto text = [&](int row, int role) { return model.data(model.index(row), role).toString(); };
    EXPECT_EQ(text(0, PlaylistTargetsModel::NameRole), u"Favorites"_s);
    EXPECT_EQ(text(0, PlaylistTargetsModel::CountTextRole), u"7 songs"_s);
    EXPECT_EQ(text(1, PlaylistTargetsModel::NameRole), u"List p1"_s);
    EXPECT_EQ(text(2, PlaylistTargetsModel::CountTextRole), u"42 songs"_s) << "a count of 0 asks the server";
    // Just p2 with its stored 0 was asked for; p1 has a count of 3 and the smart one is not in the
    // list.
    EXPECT_EQ(f.countsAsked, QStringList { u"p2"_s });

    model.choose(0);
    EXPECT_EQ(f.starred, (QStringList { u"s1"_s, u"s2"_s }));
    // Row 2 is p2, since the smart playlist between p1 and p2 takes no row. The call receives the
    // item id "p2", not the row id "row-p2".
    model.choose(2);
    ASSERT_EQ(f.added.size(), 1);
    EXPECT_EQ(f.added.first().second, u"p2"_s);
    // One past the last row: nothing is added.
    model.choose(3);
    EXPECT_EQ(f.added.size(), 1);

    // No server: only Favorites.
    f.stored.clear();
    // The answers change before any event is sent, so a reload caused by the running event would
    // already show fewer rows.
    f.favorites = 0;
    BackgroundTaskEvent still;
    still.kind = BackgroundTaskType::loadingSongList;
    still.running = true;
    bus.fire(still);
    processEventsFor(30ms);
    EXPECT_EQ(model.rowCount(), 3) << "a running load changes nothing";
    BackgroundTaskEvent ended = still;
    ended.running = false;
    bus.fire(ended);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    EXPECT_EQ(text(0, PlaylistTargetsModel::CountTextRole), u"0 songs"_s);
    // No reload follows the language change. The texts are made when data() is called, so the new
    // language shows at once.
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(text(0, PlaylistTargetsModel::NameRole), u"我喜欢的"_s);
    EXPECT_EQ(text(0, PlaylistTargetsModel::CountTextRole), u"0 首歌曲"_s);
    setCurrentLanguage(AppLanguage::english);
}

// The same list over a real library file and a fake server.
class PlaylistTargetsOnALibrary : public LibraryFileTest
{
};

// The counts come from three places: the favourites from the starred songs in the library, p1 from
// its stored count, and p0, stored with 0, from the server. The server's answer is also saved to
// the library file.
TEST_F(PlaylistTargetsOnALibrary, StoredPlaylistsFavouritesAndTheServerCountWrittenBack)
{
    auto client = std::make_shared<FakeLibraryClient>();
    QList<LibrarySong> songs;
    for (int i = 0; i < 5; ++i) {
        LibrarySong song = librarySongFromSong(client->song(u"s%1"_s.arg(i)));
        // Songs 0 to 2 get a star date, which makes the favourite count 3 of 5.
        if (i < 3)
            song.starred = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
        songs.append(song);
    }
    runTask(repository->saveSongs(songs));
    // The playlist carries the server id and the section of the fake client, because the library
    // is queried by these two.
    auto stored = [&](const QString& id, int count, bool smart) {
        Playlist p(u"subsonic"_s, client->server().id, client->section);
        p.itemId = id;
        p.name = u"List "_s + id;
        p.songCount = count;
        if (smart)
            p.rules = u"{}"_s;
        return libraryPlaylistFromPlaylist(p);
    };
    runTask(repository->savePlaylistRows(
        { stored(u"p1"_s, 4, false), stored(u"smart"_s, 2, true), stored(u"p0"_s, 0, false) }));
    // The answer holds one song but a total of 17, so a count of 17 can come from the total alone
    // and not from the length of the page.
    client->onListPlaylistSongs = [&](const QString&, int page, int pageSize) {
        PagedList<Song> answer;
        answer.page = page;
        answer.pageSize = pageSize;
        answer.total = 17;
        Song entry = client->song(u"s0"_s);
        entry.removeId = u"0"_s;
        answer.items = { entry };
        return answer;
    };

    FakeCurrentServer current;
    current.currentClient = client;
    FakeCurrentLibrary library;
    library.library = repository;
    LibraryPlaylistTargetReads reads(library, current);
    EventBus bus;
    PlaylistTargetsModel model({}, reads, PlaylistTargetChoices::none(), bus);
    runTask(model.loadPlaylistCards());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.favoriteCount(), 3);
    // Starts behind the Favorites row. The playlists are told apart by their id because their
    // order is not part of this check.
    for (int row = 1; row < 3; ++row) {
        const bool empty = model.data(model.index(row), PlaylistTargetsModel::ItemIdRole).toString() == u"p0"_s;
        EXPECT_EQ(model.data(model.index(row), PlaylistTargetsModel::CountRole).toInt(), empty ? 17 : 4) << row;
    }
    // Reads the rows from the library again, so the check does not rest on what the model holds in
    // memory.
    const QList<LibraryPlaylist> rows = runTask(repository->queryPlaylists(client->section, client->server().id));
    for (const LibraryPlaylist& row : rows) {
        if (row.id == u"p0"_s) {
            EXPECT_EQ(row.songCount, 17) << "written back";
        }
    }

    // Takes the server away while the library keeps its songs and playlists. The model then shows
    // Favorites alone with a count of 0, although three starred songs are still stored.
    current.currentClient.reset();
    runTask(model.loadPlaylistCards());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.favoriteCount(), 0);
}

// The custom background page leaves the saved background and its own image,
// and nothing else, in the backgrounds folder.
class CustomBackground : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        folder = home.filePath(u"tl_caches/bg"_s);
        QDir().mkpath(folder);
        store = std::make_unique<PreferencesStore>(home.filePath(u"prefs.json"_s));
        settings = std::make_unique<AppSettings>(*store, credentials);
    }
    // Puts a file of that name into the backgrounds folder and returns its path. The content is no
    // real picture; the cleanup is judged by names.
    QString file(const QString& name)
    {
        const QString path = QDir(folder).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("jpeg");
        return path;
    }
    // Folders are listed too, so a stray one would fail the comparison. QDir sorts by name unless
    // told otherwise, which gives the expected lists a fixed order.
    QStringList left() const { return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    // Members are destroyed in reverse order: the settings go before the store and the credentials
    // they were built with, and the temporary folder goes last.
    QTemporaryDir home;
    QString folder;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<AppSettings> settings;
};

// The cleanup happens when a page is destroyed, so each visit to the page has a block of its own
// and the folder is checked after the block.
TEST_F(CustomBackground, LeavingKeepsTheSavedFileAndThePagesOwnImage)
{
    const QString saved = file(u"100.jpg"_s);
    file(u"200.jpg"_s);
    settings->themeSettings.customBackground = saved;
    qint64 now = 300;
    // Captures now by reference, so a later change of it reaches the next page. The value becomes
    // the name of the picked image: 300 gives 300.jpg, even though the picked file is a png.
    auto clock = [&now] { return now; };
    const QString picked = home.filePath(u"picked.png"_s);
    {
        QFile out(picked);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("png");
    }

    // Unchanged: only the saved file stays.
    {
        CustomBackgroundPageModel page(*settings, folder, nullptr, clock);
    }
    EXPECT_EQ(left(), QStringList { u"100.jpg"_s });

    // A pick that is not saved: the pick and the saved file stay.
    {
        CustomBackgroundPageModel page(*settings, folder, nullptr, clock);
        ASSERT_TRUE(page.pickImage(picked));
        EXPECT_EQ(page.imagePath(), std::optional<QString>(QDir(folder).filePath(u"300.jpg"_s)));
    }
    EXPECT_EQ(left(), (QStringList { u"100.jpg"_s, u"300.jpg"_s }));

    // Saved: the new one replaces the old.
    now = 400;
    {
        // A new visit with a new time. The unsaved 300.jpg of the visit before is neither the
        // saved background nor this page's image, so it goes together with 100.jpg.
        CustomBackgroundPageModel page(*settings, folder, nullptr, clock);
        ASSERT_TRUE(page.pickImage(picked));
        page.setBlur(12);
        // From here on 400.jpg is both the saved background and the page's own image, which is why
        // a single file is left.
        page.save();
    }
    EXPECT_EQ(left(), QStringList { u"400.jpg"_s });
    EXPECT_EQ(settings->themeSettings.customBackgroundBlur, std::optional<double>(12));

    // After Reset the folder is emptied.
    {
        CustomBackgroundPageModel page(*settings, folder, nullptr, clock);
        // The blur saved by the page before is read from the settings again.
        EXPECT_DOUBLE_EQ(page.blur(), 12);
        // Clears the saved background and the page's image together, so leaving finds nothing to
        // keep.
        page.reset();
        EXPECT_FALSE(page.imagePath());
    }
    EXPECT_TRUE(left().isEmpty());
    EXPECT_FALSE(settings->themeSettings.customBackground);

    // An image that cannot be read changes nothing.
    CustomBackgroundPageModel page(*settings, folder, nullptr, clock);
    // A failed pick returns false and leaves the page without an image, as it was after the reset.
    EXPECT_FALSE(page.pickImage(home.filePath(u"missing.jpg"_s)));
    EXPECT_FALSE(page.imagePath());
}

} // namespace
