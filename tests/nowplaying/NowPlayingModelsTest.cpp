/*
 * Tests the models behind the control bar, the now-playing panel and page, and the blurred cover
 * background, with fakes in place of the network, the window and the prompts. The bar tests change
 * the state in PlayerGlobals or call a button, let queued work run with drainEvents or waitUntil,
 * and then read the bar, the queue or the counting player. Most blur tests control both kinds of
 * delay: the clock moves only when advanced, and a scripted blur finishes only when told to, so
 * the order of events is exact. The view tests build on the bar fixture, so panel, page and bar
 * share one PlayerGlobals and one panelOpen flag.
 */
#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "nowplaying/BlurredCoverModel.h"
#include "nowplaying/ControlBarViewModel.h"
#include "nowplaying/NowPlaying.h"
#include "nowplaying/NowPlayingController.h"
#include "playback/PlaybackTestSupport.h"
#include "playback/PlayerGlobals.h"
#include "shell/FakeSongActions.h"
#include "shell/Scheduler.h"

#include "support/FakeConnectivity.h"
#include "support/FakeNowPlayingWindow.h"
#include "support/FakeSongRecords.h"
#include "support/FakeUserPrompts.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

// A player that counts its commands and reports what the test says.
class CountingPlayer : public IdlePlayer
{
public:
    using IdlePlayer::IdlePlayer;
    // Counts the call and completes at once without changing the playing state, so a test checks
    // that the command arrived and sets its effect by hand where it needs one.
    QCoro::Task<void> togglePlayPause() override
    {
        ++toggles;
        co_return;
    }
    // Keeps the targets in call order. The position does not move by itself, so a test that needs
    // a new one reports it before the next button.
    QCoro::Task<void> seek(std::chrono::milliseconds position) override
    {
        seeks.append(position);
        co_return;
    }
    int toggles = 0;
    QList<std::chrono::milliseconds> seeks;
};

// Fixture with one local player that is ready before the test body starts. A bar made in a test is
// a local of that test, so it is destroyed before the globals, bus and flag it points to.
class ControlBar : public testing::Test
{
protected:
    ControlBar()
        : globals(bus)
    {
        auto local = std::make_unique<CountingPlayer>(bus);
        // The plain pointer has to be taken before the move, because local is null afterwards and
        // the ownership goes to globals.
        player = local.get();
        globals.addPlayer(PlayerType::local, std::move(local));
        globals.setPlayersReady(true);
    }

    // Builds a bar on the fixture's shared globals, bus and panel flag. Call it after setQueue to
    // start with a song, or before it to watch the bar go from empty to filled.
    std::unique_ptr<ControlBarViewModel> makeBar()
    {
        ControlBarViewModel::Sources sources;
        sources.players = &globals;
        sources.bus = &bus;
        sources.panelOpen = &panelOpen;
        return std::make_unique<ControlBarViewModel>(sources);
    }

    // Sets the queue and the state's current entry together, because they are two separate sources
    // and must agree: setQueue(4, 3) gives four rows with row 3 current and the entry s3 playing.
    // The events are drained so that callers see the settled result.
    void setQueue(int count, int current)
    {
        globals.queueController().setQueue(queueOf(count, current));
        AudioInfo song = entry(u"s"_s + QString::number(current));
        song.artist = u"Artist"_s;
        song.album = u"Album"_s;
        globals.state().setCurrentEntry(song);
        drainEvents();
    }

    // The order of these members matters: globals is constructed from bus, so bus must be declared
    // first, and it also outlives globals on destruction.
    EventBus bus;
    FlagNotifier panelOpen;
    PlayerGlobals globals;
    // Does not own the player; it points at the one handed to globals in the constructor.
    CountingPlayer* player = nullptr;
};

} // namespace

// Each told report redraws the window: the bar hears of the position as the
// shown second turns, when the time starts to move, and on a jump back.
TEST_F(ControlBar, TimeTextAndProgressChangeOnlyWhenTheShownSecondDoes)
{
    setQueue(3, 0);
    auto bar = makeBar();
    // The spies are attached once the queue is in place, so signals from that setup are not in the
    // counts.
    QSignalSpy time(bar.get(), &ControlBarViewModel::timeTextChanged);
    QSignalSpy progress(bar.get(), &ControlBarViewModel::progressChanged);
    globals.state().setDuration(200s);
    // 1000, 1200 and 1999 ms all show second 1, 2000 and 2500 ms show second 2, and 3000 ms shows
    // second 3, so six reports cross only three visible seconds.
    for (const auto position : { 1000ms, 1200ms, 1999ms, 2000ms, 2500ms, 3000ms })
        globals.state().setPosition(PositionInfo { position, 0ms, 200s });
    EXPECT_EQ(bar->timeText(), u"00:03 / 03:20 "_s);
    // The duration, then the seconds 1, 2 and 3: four texts for seven reports.
    EXPECT_EQ(time.count(), 4);
    EXPECT_EQ(progress.count(), 4);
    // Still second 3 and moving forward, so no signal. It also sets the mark for the next report:
    // 3100 ms shows the same second but lies before 3400 ms.
    globals.state().setPosition(PositionInfo { 3400ms, 0ms, 200s });
    EXPECT_EQ(progress.count(), 4);
    globals.state().setPosition(PositionInfo { 3100ms, 0ms, 200s });
    EXPECT_EQ(progress.count(), 5) << "a jump back is shown at once";
    // Two reports and two signals: 3100 to 0 ms is a jump back (6), and 0 to 30 ms leaves zero
    // (7), although both show 00:00.
    globals.state().setPosition(PositionInfo { 0ms, 0ms, 200s });
    globals.state().setPosition(PositionInfo { 30ms, 0ms, 200s });
    EXPECT_EQ(progress.count(), 7) << "a time that starts to move is shown at once";
    EXPECT_EQ(bar->positionMs(), 30);
}

// Title, position, buffered position and duration have to change as one step. If songChanged were
// emitted before the position was cleared, the window would draw the new title beside the old
// 01:30 for a moment.
TEST_F(ControlBar, ANewTitleNeverStandsBesideTheOldSongsPosition)
{
    setQueue(3, 0);
    auto bar = makeBar();
    globals.state().setDuration(200s);
    // The fields are position, buffered position and duration. The first two are both non-zero
    // here, so a value left over from the old song would show up in the checks below.
    globals.state().setPosition(PositionInfo { 90s, 120s, 200s });
    EXPECT_EQ(bar->timeText(), u"01:30 / 03:20 "_s);

    // What the bar shows at the moment its title changes.
    QStringList shown;
    // The slot runs directly inside the emit, so it records the bar as it is at that moment and
    // not after later updates. Collecting into a list also proves that the signal comes exactly
    // once.
    QObject::connect(bar.get(), &ControlBarViewModel::songChanged, bar.get(),
        [&] { shown.append(bar->title() + u' ' + QString::number(bar->positionMs())); });
    AudioInfo next = entry(u"s1"_s);
    // The new length comes with the entry itself: no setDuration call follows, yet the text must
    // already read 03:00.
    next.duration = 180s;
    globals.state().setCurrentEntry(next);
    EXPECT_EQ(shown, QStringList { u"Title s1 0"_s });
    EXPECT_EQ(bar->bufferedMs(), 0);
    EXPECT_EQ(bar->timeText(), u"00:00 / 03:00 "_s);

    globals.state().setPosition(PositionInfo { 400ms, 5s, 180s });
    EXPECT_EQ(bar->positionMs(), 400);
    EXPECT_EQ(bar->bufferedMs(), 5000);
}

// Offline, a song that is not cached cannot be played from the desktop queue;
// the TV queue's tiles answer Select all the same.
TEST(ControlBarOffline, OnlyTheTvQueueJumpsToASongThatIsNotCached)
{
    // Stands outside the ControlBar fixture because the globals must be built with the offline
    // network, so the player setup is repeated here.
    EventBus bus;
    FakeConnectivity network;
    network.usable = false;
    PlayerGlobals globals(bus, PlayerGlobalsContext { { .connectivity = network } });
    auto local = std::make_unique<CountingPlayer>(bus);
    CountingPlayer* player = local.get();
    globals.addPlayer(PlayerType::local, std::move(local));
    globals.setPlayersReady(true);
    globals.queueController().setQueue(queueOf(3, 0));
    globals.state().setCurrentEntry(entry(u"s0"_s));
    drainEvents();
    ControlBarViewModel::Sources sources;
    sources.players = &globals;
    ControlBarViewModel bar(sources);
    // Confirms that row 2 is really unplayable. If it were playable, the ignored jump below would
    // prove nothing.
    ASSERT_FALSE(bar.queue()->data(bar.queue()->index(2), bar.queue()->roleNames().key("playable")).toBool());

    bar.playQueueRow(2);
    // The check that follows expects no change, so pending events are run first to give a wrongly
    // started jump the chance to land.
    drainEvents();
    EXPECT_EQ(globals.queueController().queue()->currentIndex, 0);

    bar.playTvQueueRow(2);
    ASSERT_TRUE(waitUntil([&] { return globals.queueController().queue()->currentIndex == 2; }));
    // The current entry is told by its row id: Select on it toggles playback.
    globals.state().setCurrentEntry(entry(u"s2"_s));
    bar.playTvQueueRow(2);
    ASSERT_TRUE(waitUntil([&] { return player->toggles == 1; }));
}

// The panel's download and More buttons read the record through the server by
// the item id; the page's More button reads the stored row.
TEST_F(ControlBar, EachSongButtonLooksTheSongUpItsOwnWay)
{
    setQueue(2, 0);
    AudioInfo current = globals.state().currentEntry().value();
    current.itemId = u"item0"_s;
    globals.state().setCurrentEntry(current);
    FakeSongActions actions;
    FakeSongRecords songs;
    FakeUserPrompts prompts;
    // These references point into the fakes, so they show later calls as well, and writing to
    // known changes what the next lookups return.
    QStringList& asked = songs.asked;
    QStringList& toasts = prompts.toasts;
    bool& known = songs.known;
    ControlBarViewModel::Sources sources { .songs = songs, .prompts = prompts };
    sources.players = &globals;
    sources.actions = &actions;
    ControlBarViewModel bar(sources);

    bar.openDownloadOrDelete();
    bar.openPanelSongMenu();
    bar.openSongMenu();
    // The three buttons start asynchronous lookups. The comparison below also fixes their order:
    // two lookups by item id, then one by row id.
    ASSERT_TRUE(waitUntil([&] { return actions.calls.size() == 3; }));
    EXPECT_EQ(asked, (QStringList { u"item item0"_s, u"item item0"_s, u"row s0"_s }));
    EXPECT_EQ(actions.calls,
        (QStringList {
            u"showPanel DownloadSettingsDialog"_s, u"showPanel SongActionSheet"_s, u"showPanel SongActionSheet"_s }));

    // A song the server and the library no longer know: only the download
    // button says so.
    known = false;
    bar.openDownloadOrDelete();
    bar.openPanelSongMenu();
    // Three earlier lookups plus two make five. The count goes up when a lookup is made, before
    // its answer is handled, so the events are drained once more before the toasts are compared
    // and the call count is seen to stay at 3.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 5; }));
    drainEvents();
    EXPECT_EQ(toasts, QStringList { u"Failed to get song info"_s });
    EXPECT_EQ(actions.calls.size(), 3);
}

TEST_F(ControlBar, ShowsTheQueueAndFollowsItsEdits)
{
    auto bar = makeBar();
    // Checks the queue model's structure and signals through the edits that follow. In Warning
    // mode a breach is written to the log and does not end the test.
    QAbstractItemModelTester tester(bar->queue(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_FALSE(bar->hasQueue());
    EXPECT_EQ(bar->timeText(), u"00:00 / 00:00 "_s);
    setQueue(4, 3);
    EXPECT_TRUE(bar->hasQueue());
    EXPECT_EQ(bar->queueCount(), 4);
    EXPECT_EQ(bar->currentIndex(), 3);
    EXPECT_EQ(bar->title(), u"Title s3"_s);
    EXPECT_EQ(bar->artistAlbum(), u"Artist - Album"_s);
    EXPECT_FALSE(bar->hasLocalFile());
    // Takes a copy of the current entry, changes only the file path and sets it again, so the bar
    // must notice a download for a song that is already current.
    AudioInfo downloaded = globals.state().currentEntry().value();
    downloaded.cachedFilePath = u"/music/s3.mp3"_s;
    globals.state().setCurrentEntry(downloaded);
    drainEvents();
    EXPECT_TRUE(bar->hasLocalFile()) << "the download button shows the downloaded file";
    EXPECT_TRUE(bar->hasPrevious());
    // The last song of a queue that does not loop has no next one.
    EXPECT_FALSE(bar->hasNext());
    EXPECT_TRUE(bar->queue()->data(bar->queue()->index(3), bar->queue()->roleNames().key("current")).toBool());

    // The removed row lies before the current one: with row 3 of 4 current, the count becomes 3
    // and the current index moves to 2, so it still names the same song.
    bar->removeQueueRow(0);
    drainEvents();
    EXPECT_EQ(bar->queueCount(), 3);
    EXPECT_EQ(bar->currentIndex(), 2);

    QSignalSpy mode(bar.get(), &ControlBarViewModel::playModeChanged);
    bar->cyclePlayMode();
    EXPECT_EQ(bar->playMode(), int(PlayMode::shuffle));
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(bar->playModeText(), u"Shuffle Play"_s);
}

TEST_F(ControlBar, ButtonsReachTheCurrentPlayer)
{
    setQueue(2, 0);
    auto bar = makeBar();
    bar->togglePlay();
    drainEvents();
    EXPECT_EQ(player->toggles, 1);

    globals.state().setDuration(200s);
    // Rewind and forward start from the position last reported. From 5 s the rewind would pass the
    // start and stops at 0; from 190 s the forward step would pass the end and stops at the
    // duration of 200 s. The first seek is drained before the second position is reported, so the
    // two cannot mix.
    player->reportPosition(PositionInfo { 5s, 0ms, 200s });
    bar->rewind();
    drainEvents();
    player->reportPosition(PositionInfo { 190s, 0ms, 200s });
    bar->forward();
    drainEvents();
    ASSERT_EQ(player->seeks.size(), 2);
    EXPECT_EQ(player->seeks.at(0), 0ms);
    EXPECT_EQ(player->seeks.at(1), 200s);

    // The bar writes the flag the fixture owns, so the value is visible both through panelOpen and
    // through the bar. With the panel open, a tap on the title closes it.
    bar->togglePanel();
    EXPECT_TRUE(panelOpen.value());
    EXPECT_TRUE(bar->panelOpen());
    bar->titleTapped();
    EXPECT_FALSE(panelOpen.value());
}

namespace {

// Covers whose blurs the test finishes, in any order.
struct ScriptedBlurs
{
    // Blurs that were asked for and not yet finished, keyed by file. An empty map therefore proves
    // that no blur was started.
    std::map<QString, std::shared_ptr<QPromise<std::optional<BlurredCover>>>> running;

    // The returned function keeps a pointer to this object, so a ScriptedBlurs must outlive the
    // model that holds the function; the tests declare it before the model.
    BlurredCoverModel::Blur blur()
    {
        return [this](QString file) {
            auto promise = std::make_shared<QPromise<std::optional<BlurredCover>>>();
            promise->start();
            running[file] = promise;
            return promise->future();
        };
    }
    // Answers the blur of one file. The file must have been asked for already, since at() throws
    // otherwise, for example when the model's delay has not passed yet. Without a jpeg the bytes
    // of the key stand in, which is enough for tests that compare only keys. Draining at the end
    // lets the model take the result before the test goes on.
    void finish(const QString& file, const QString& key, QByteArray jpeg = {})
    {
        auto promise = running.at(file);
        promise->addResult(BlurredCover { jpeg.isEmpty() ? key.toUtf8() : jpeg, key });
        promise->finish();
        running.erase(file);
        drainEvents();
    }
};

// Gives an empty string when there is no cover, so a test can compare keys without first checking
// the optional, and a missing cover shows up as a plain mismatch.
QString keyOf(const std::optional<BlurredCover>& cover)
{
    return cover ? cover->key : QString();
}

} // namespace

TEST(BlurredCover, FirstCoverAtOnceLaterOnesAfterTheDelayAndTheSwap)
{
    ManualScheduler clock;
    ScriptedBlurs blurs;
    BlurredCoverModel model(clock, nullptr, blurs.blur());
    QSignalSpy changed(&model, &BlurredCoverModel::changed);
    model.setCover(u"a.jpg"_s);
    // No clock step comes before this: the first cover has nothing to fade from, so its blur is
    // asked for and shown without any delay.
    blurs.finish(u"a.jpg"_s, u"A"_s);
    EXPECT_EQ(keyOf(model.front()), u"A"_s);
    EXPECT_EQ(changed.count(), 1);

    model.setCover(u"b.jpg"_s);
    // A later cover passes two waits. Its blur is asked for 1000 ms after setCover (not yet at
    // 999), and the finished blur comes to the front 2000 ms after that (not yet at 1999).
    clock.advance(999);
    EXPECT_TRUE(blurs.running.empty());
    clock.advance(1);
    blurs.finish(u"b.jpg"_s, u"B"_s);
    clock.advance(1999);
    EXPECT_EQ(keyOf(model.front()), u"A"_s);
    clock.advance(1);
    EXPECT_EQ(keyOf(model.front()), u"B"_s);
    EXPECT_FALSE(model.frontIsA());
    // The old cover stays in the back slot for the crossfade.
    EXPECT_EQ(keyOf(model.slotACover()), u"A"_s);

    // The same cover again (another song of the album) starts no crossfade.
    model.setCover(u"b2.jpg"_s);
    // b2.jpg is another file, so it is blurred again, but the result has the key B that is already
    // in front. The count stays at 2: one change for A and one for B.
    clock.advance(1000);
    blurs.finish(u"b2.jpg"_s, u"B"_s);
    clock.advance(3000);
    EXPECT_EQ(changed.count(), 2);
}

TEST(BlurredCover, AStaleBlurNeverReplacesTheCurrentCover)
{
    ManualScheduler clock;
    ScriptedBlurs blurs;
    BlurredCoverModel model(clock, nullptr, blurs.blur());
    model.setCover(u"first.jpg"_s);
    blurs.finish(u"first.jpg"_s, u"F"_s);

    // Two songs whose blurs finish in the reverse order: the older one last.
    model.setCover(u"old.jpg"_s);
    // Counted from setCover, the blur of old.jpg starts at 1000 ms and is left open. new.jpg is
    // set at 1500 ms and its blur starts at 2500 ms, so both are running when the test finishes
    // them in reverse.
    clock.advance(1000);
    clock.advance(500);
    model.setCover(u"new.jpg"_s);
    clock.advance(1000);
    ASSERT_EQ(blurs.running.size(), 2u);
    blurs.finish(u"new.jpg"_s, u"N"_s);
    blurs.finish(u"old.jpg"_s, u"O"_s);
    clock.advance(5000);
    EXPECT_EQ(keyOf(model.front()), u"N"_s);

    // Quick skips: one crossfade, to the last song's cover.
    QSignalSpy changed(&model, &BlurredCoverModel::changed);
    // Each song lasts 1300 ms, less than the 2000 ms swap wait. K1 is ready at 1000 ms and would
    // swap at 3000 ms, but K2 is ready at 2300 ms and takes its place, and so on up to K5, which
    // alone gets its full wait.
    for (const QString& name : { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s }) {
        model.setCover(name);
        clock.advance(1000);
        blurs.finish(name, u"K"_s + name);
        clock.advance(300);
    }
    clock.advance(3000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(keyOf(model.front()), u"K5"_s);

    // Back to the song in front while an earlier cover waits for its swap.
    model.setCover(u"x"_s);
    clock.advance(1000);
    blurs.finish(u"x"_s, u"X"_s);
    // The blur of this file has the key K5, which is already in front. There is nothing to swap
    // in, but the waiting swap to X must still be dropped, or X would appear 2000 ms after it was
    // ready.
    model.setCover(u"again"_s);
    clock.advance(1000);
    blurs.finish(u"again"_s, u"K5"_s);
    clock.advance(3000);
    EXPECT_EQ(keyOf(model.front()), u"K5"_s);
}

// Uses the model's own blur, so the first wait is in real time; the manual clock is not needed
// because a first cover has no delay.
TEST(BlurredCover, BlursOnAWorkerToASmallJpegKeyedByTheFileBytes)
{
    QTemporaryDir folder;
    QImage cover(800, 600, QImage::Format_RGB32);
    cover.fill(Qt::red);
    const QString file = folder.filePath(u"cover.png"_s);
    ASSERT_TRUE(cover.save(file));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The expected key is the MD5 of the file as saved, not of the pixels, so two files with
    // identical bytes share one cover.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(in.readAll(), QCryptographicHash::Md5).toHex());

    ManualScheduler clock;
    auto store = std::make_shared<BlurredCoverStore>();
    BlurredCoverModel model(clock, store);
    model.setCover(file);
    ASSERT_TRUE(waitUntil([&] { return model.front().has_value(); }));
    EXPECT_EQ(model.front()->key, md5);
    QImage blurred;
    ASSERT_TRUE(blurred.loadFromData(model.front()->jpeg, "JPEG"));
    // 800 by 600 is reduced to 100 by 75, which keeps the 4:3 shape.
    EXPECT_EQ(blurred.size(), QSize(100, 75));
    EXPECT_EQ(store->image(md5).width(), 100);
    EXPECT_EQ(model.slotA(), QUrl(u"image://blurredcover/"_s + md5));

    // A corrupt cover leaves the background as it was.
    const QString broken = folder.filePath(u"broken.jpg"_s);
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not an image");
    out.close();
    EXPECT_EQ(blurCoverBytes("not an image"), std::nullopt);
    model.setCover(broken);
    clock.advance(1000);
    // The condition is never true, so this is a fixed 200 ms pause in which the worker can finish
    // with the broken file. The clock then passes the swap wait, so a bad result would have
    // reached the front by the check.
    waitUntil([] { return false; }, 200ms);
    clock.advance(3000);
    EXPECT_EQ(model.front()->key, md5);
}

// Shuffling through many albums: the store holds what the two models show
// and a few more, not every cover; the fallback stays for a song without one.
TEST(BlurredCover, TheStoreKeepsWhatIsShownAndAFewMore)
{
    QImage tiny(4, 4, QImage::Format_RGB32);
    tiny.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && tiny.save(&out, "JPEG"));
    QByteArray png;
    QBuffer pngOut(&png);
    ASSERT_TRUE(pngOut.open(QIODevice::WriteOnly) && tiny.save(&pngOut, "PNG"));

    ManualScheduler clock;
    ScriptedBlurs blurs;
    auto store = std::make_shared<BlurredCoverStore>();
    // The panel gets the PNG bytes as its fallback and the page gets none, while both put their
    // covers into the same store.
    BlurredCoverModel panel(clock, store, blurs.blur(), png);
    auto page = std::make_unique<BlurredCoverModel>(clock, store, blurs.blur());
    for (int i = 0; i < 200; ++i) {
        // Each round gives both models a cover with a new key, 400 keys in all. They share one
        // clock, so the page's 1000 ms also counts towards the panel's swap, and the 2000 ms after
        // this loop completes both.
        for (auto [model, name] : { std::pair { &panel, u"album"_s }, std::pair { page.get(), u"page"_s } }) {
            const QString file = name + QString::number(i);
            model->setCover(file);
            clock.advance(1000);
            blurs.finish(file, file, jpeg);
        }
        clock.advance(2000);
        // The limit is the same in round 0 and in round 199, so a store that grew with the number
        // of albums would soon break it.
        ASSERT_LE(store->size(), BlurredCoverStore::recentCovers + 2 * 3 + 1) << i;
        for (BlurredCoverModel* model : { &panel, page.get() }) {
            for (const std::optional<BlurredCover>* slot : { &model->slotACover(), &model->slotBCover() }) {
                // A slot can still be empty in the first round. A filled one needs its image in
                // the store, in the back slot too, because the crossfade still draws it.
                if (*slot) {
                    EXPECT_FALSE(store->image((*slot)->key).isNull()) << i;
                }
            }
        }
    }
    EXPECT_EQ(keyOf(panel.front()), u"album199"_s);

    // The fallback, prepared at the start, is still there to show.
    panel.setCover(QString());
    clock.advance(3000);
    ASSERT_TRUE(panel.front());
    EXPECT_FALSE(store->image(panel.front()->key).isNull());

    // A model that goes gives its covers back.
    const QString pageBack = keyOf(page->frontIsA() ? page->slotBCover() : page->slotACover());
    ASSERT_EQ(pageBack, u"page198"_s);
    EXPECT_FALSE(store->image(pageBack).isNull());
    page.reset();
    // A released cover may still be kept as a recent one, so its absence can be checked only after
    // recentCovers new keys have pushed it out.
    for (int i = 0; i < int(BlurredCoverStore::recentCovers); ++i)
        store->put(BlurredCover { jpeg, u"later"_s + QString::number(i) });
    EXPECT_TRUE(store->image(pageBack).isNull());
    // With one model left, the allowance above recentCovers falls from 7 to 3.
    EXPECT_LE(store->size(), BlurredCoverStore::recentCovers + 3);
}

TEST(BlurredCover, GaussianBlurSpreadsAPointSymmetrically)
{
    // The white dot at 20 has 20 black pixels on each side, more than the blur reaches, so the
    // handling of the image's edges does not affect the result.
    QImage dot(41, 1, QImage::Format_ARGB32);
    dot.fill(Qt::black);
    dot.setPixel(20, 0, qRgb(255, 255, 255));
    const QImage out = gaussianBlurred(dot);
    EXPECT_EQ(qRed(out.pixel(19, 0)), qRed(out.pixel(21, 0)));
    EXPECT_GT(qRed(out.pixel(20, 0)), qRed(out.pixel(25, 0)));
    // The spread has a finite reach: 13 pixels from the dot some red is left, and 15 pixels away
    // there is none.
    EXPECT_GT(qRed(out.pixel(33, 0)), 0);
    EXPECT_EQ(qRed(out.pixel(35, 0)), 0);
}

namespace {

// Adds what the panel and page need on top of the bar fixture: a manual clock, settings, and a
// window that records who keeps the screen on.
class NowPlayingViews : public ControlBar
{
protected:
    std::unique_ptr<NowPlaying> makeServices()
    {
        // Out of power-save mode, where the cover turns on its disc.
        prefs.settings.themeSettings.powerSaveMode = false;
        NowPlaying::Sources sources { .window = window };
        sources.bar.players = &globals;
        sources.bar.bus = &bus;
        sources.bar.panelOpen = &panelOpen;
        sources.bar.settings = &prefs.settings;
        sources.scheduler = &clock;
        // The future is finished without a result, so these tests run with no blurred cover and
        // never wait for one.
        sources.blur = [](QString) {
            QPromise<std::optional<BlurredCover>> promise;
            promise.start();
            promise.finish();
            return promise.future();
        };
        return std::make_unique<NowPlaying>(sources);
    }

    ManualScheduler clock;
    TestSettings prefs;
    // A reference into prefs, as holders is into window, so each must be declared after the object
    // it refers to.
    bool& autoWake = prefs.settings.displaySettings.autoWakeScreen;
    FakeNowPlayingWindow window;
    std::set<const void*>& holders = window.holders;
};

} // namespace

TEST_F(NowPlayingViews, PanelAndPageEachHoldTheirOwnShareOfTheScreenLock)
{
    auto services = makeServices();
    NowPlayingPanelModel* panel = services->panel();
    auto page = std::make_unique<NowPlayingController>();
    page->setServices(services.get());
    // In the narrow layout the three-tab index decides, and its index 2 is the lyrics tab that
    // keeps the screen on.
    page->setWide(false);

    panel->setShowSuggestions(true);
    panelOpen.setValue(true);
    EXPECT_TRUE(panel->holdsScreenOn());
    EXPECT_FALSE(page->holdsScreenOn());
    page->setThreeTabsIndex(2);
    EXPECT_TRUE(page->holdsScreenOn());
    EXPECT_EQ(holders.size(), 2u);
    // The page's tab change does not take the panel's share away.
    page->setThreeTabsIndex(1);
    EXPECT_EQ(holders, std::set<const void*> { panel });
    // Takes the page's share again, so that destroying the page below has something to give back.
    page->setThreeTabsIndex(2);

    // A page that goes gives its share back, whatever its tab.
    page.reset();
    EXPECT_EQ(holders, std::set<const void*> { panel });
    panelOpen.setValue(false);
    EXPECT_TRUE(holders.empty());
    // Closing the panel also resets its suggestions view, so the next opening does not start
    // there.
    EXPECT_FALSE(panel->showSuggestions());

    autoWake = false;
    panelOpen.setValue(true);
    EXPECT_TRUE(holders.empty());
}

// Landscape matters only in the wide layout, where it puts the lyrics in place of the song tab.
// The narrow layout has all three tabs either way.
TEST(NowPlayingTabs, TheTitlesFollowTheWideAndLandscapeFlags)
{
    struct Case
    {
        bool wide;
        bool landscape;
        QStringList titles;
    };
    NowPlayingController page;
    QAbstractItemModelTester tester(page.tabTitles(), QAbstractItemModelTester::FailureReportingMode::Warning);
    for (const Case& c :
        { Case { true, true, { u"Suggestion"_s, u"Lyrics"_s } }, Case { true, false, { u"Suggestion"_s, u"Song"_s } },
            Case { false, false, { u"Suggestion"_s, u"Song"_s, u"Lyrics"_s } },
            Case { false, true, { u"Suggestion"_s, u"Song"_s, u"Lyrics"_s } } }) {
        // One page goes through all the cases, so the model tester also sees the tabs being added,
        // removed and replaced from one case to the next.
        page.setWide(c.wide);
        page.setLandscape(c.landscape);
        QStringList shown;
        for (int i = 0; i < page.tabTitles()->rowCount(); ++i)
            shown.append(page.tabTitles()
                             ->data(page.tabTitles()->index(i), page.tabTitles()->roleNames().key("title"))
                             .toString());
        EXPECT_EQ(shown, c.titles) << c.wide << c.landscape;
    }
}

TEST_F(NowPlayingViews, TabSwipeAndRotationFollowTheirRules)
{
    auto services = makeServices();
    NowPlayingController page;
    page.setServices(services.get());
    EXPECT_TRUE(page.tabSwipeEnabled());
    page.setTabSwipe(true);
    EXPECT_FALSE(page.tabSwipeEnabled());
    // The swipe lock is a flag and not a counter: after two calls with true, a single false
    // enables swiping again.
    page.setTabSwipe(true);
    EXPECT_FALSE(page.tabSwipeEnabled());
    page.setTabSwipe(false);
    EXPECT_TRUE(page.tabSwipeEnabled());

    setQueue(2, 0);
    EXPECT_EQ(page.rotation(), int(RotationStep::hold));
    // Playing turns the cover only because makeServices switched power saving off; page and panel
    // both follow this one state.
    globals.state().setPlaying(true);
    EXPECT_EQ(page.rotation(), int(RotationStep::run));
    EXPECT_EQ(services->panel()->rotation(), int(RotationStep::run));
    globals.state().setPlaying(false);
    EXPECT_EQ(page.rotation(), int(RotationStep::hold));
}
