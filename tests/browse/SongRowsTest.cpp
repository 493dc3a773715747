// What a song row shows, read the way the view reads it: through the list
// model's roles; and what a tap, a double tap and Enter on a row do.

#include "browse/FakeSongSource.h"

#include "browse/SongListController.h"
#include "browse/SongListPageModel.h"
#include "browse/SongLists.h"
#include "browse/SongRows.h"
#include "playback/AudioInfo.h"
#include "playback/PlaybackState.h"
#include "shell/RouteTable.h"
#include "shell/Scheduler.h"
#include "support/FakeConnectivity.h"
#include "support/FakePlaybackControl.h"
#include "support/FakeSongListFiles.h"
#include "support/FakeUserPrompts.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

PageInfo listOf(const QString& type, const QString& id = {})
{
    PageInfo info;
    info.type = type;
    info.id = id;
    return info;
}

// Resolves the role by its name through the loader, so the tests depend on the role names a
// delegate binds to and not on the numeric role values.
QVariant roleOf(SongListLoader& loader, int row, const QByteArray& name)
{
    return loader.data(loader.index(row), loader.role(name));
}

// The state a row is drawn in: what plays, and whether the network is there.
struct Playing
{
    FakePlaybackControl playback;
    // Bound to the state inside the member above, so playback has to stay declared first. Changing
    // the state through either name changes the same object.
    PlaybackState& state = playback.playbackState;
    FakeConnectivity network;
    FakeSongListFiles files;

    SongListContext context(SongListSource* source)
    {
        return SongListContext { .source = source, .playback = playback, .connectivity = network, .files = files };
    }
    void setOffline(bool offline) { network.usable = !offline; }
    // Puts the fake into the state of playing this song from the list with the given queue key.
    // The queue holds only its id, no songs. It is recorded before the state changes, so whatever
    // reacts to the new entry already finds the queue it belongs to. It also lands in the same
    // requests list that RowGestures counts its plays in.
    void play(const LibrarySong& song, const QString& queue, bool running)
    {
        PlayQueue queued;
        queued.id = queue;
        playback.requests.append(queued);
        state.setCurrentEntry(songFromDbRow(song));
        state.setPlaying(running);
    }
};

} // namespace

TEST(SongRows, CompactCounts)
{
    // One decimal, with halves rounded up: 1250 is 1.25 thousand and reads 1.3k, while 1949 reads
    // 1.9k. The unit is chosen from the count before rounding, which is why 999999 stays in
    // thousands as 1000.0k and only 1000000 becomes 1.0m.
    const std::pair<qint64, QString> cases[]
        = { { 1, u"1"_s }, { 999, u"999"_s }, { 1000, u"1.0k"_s }, { 1234, u"1.2k"_s }, { 1250, u"1.3k"_s },
              { 1949, u"1.9k"_s }, { 1999, u"2.0k"_s }, { 999949, u"999.9k"_s }, { 999999, u"1000.0k"_s },
              { 1000000, u"1.0m"_s }, { 1200000, u"1.2m"_s }, { 2500000, u"2.5m"_s }, { 9999999, u"10.0m"_s } };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(formatCompactCount(count), text) << count;
}

// Each rule of the row as a table: a song, the list it is in and the state of
// the playback, and what the roles say.
TEST(SongRows, RulesReadThroughTheRoles)
{
    struct Case
    {
        const char* name;
        QString listType;
        // Runs after the shared defaults are set, so a case changes only the fields its rule
        // depends on.
        std::function<void(LibrarySong&)> song;
        // Set when the song is the current one, with playback running or not.
        std::optional<bool> playing;
        bool offline;
        // Whether the fake reports a file on disk for the row. This is separate from
        // cachedFilePath: the cached mark case sets only the path, and the offline cases set only
        // this.
        bool onDisk;
        // Only the roles named here are compared; a case says nothing about the others.
        QMap<QByteArray, QVariant> expected;
    };
    const qint64 fiveMb = 5 * 1024 * 1024;
    const QList<Case> cases {
        { "labels: extension, bit rate, cached size", u"all_music"_s,
            [&](LibrarySong& s) {
                s.suffix = u"mp3"_s;
                s.bitRate = 320;
                s.size = fiveMb;
                s.localSongInfo->fileSize = fiveMb;
            },
            {}, false, false,
            { { "labels", u"mp3 320K 5 MB"_s }, { "unknownDuration", false }, { "titleTone", u"normal"_s } } },
        { "local songs: the file's own extension, no bit rate", u"local_music"_s,
            [&](LibrarySong& s) {
                s.suffix = u"mp3"_s;
                // Both extensions are set and differ, so the label shows which one wins. The bit
                // rate is set as well, to prove that a local list leaves it out.
                s.localFileExtension = u"flac"_s;
                s.bitRate = 320;
                // The song's own size stays at the default 1000 bytes here, so the 5 MB in the
                // label can only come from the local file's size.
                s.localSongInfo->fileSize = fiveMb;
            },
            {}, false, false, { { "labels", u"flac 5 MB"_s } } },
        { "no size and no duration", u"all_music"_s,
            [](LibrarySong& s) {
                s.size = 0;
                s.duration = 0;
                // The extension and bit rate are present on purpose: with neither size nor
                // duration, "Unknown Duration" replaces the whole label and is not added to it.
                s.suffix = u"mp3"_s;
                s.bitRate = 128;
            },
            {}, false, false, { { "labels", u"Unknown Duration"_s }, { "unknownDuration", true } } },
        { "the current unknown song is drawn in the warning accent", u"all_music"_s,
            [](LibrarySong& s) {
                s.size = 0;
                s.duration = 0;
                // A play count of 0 would give the number its fresh tone, as a later case shows.
                // Being the current unknown song outranks that, so the number is drawn in the
                // accent too.
                s.playCount = 0;
            },
            false, false, false,
            { { "current", true }, { "playing", false }, { "titleTone", u"accent"_s }, { "numberTone", u"accent"_s },
                { "unknownDuration", true } } },
        { "playing", u"all_music"_s, [](LibrarySong&) {}, true, false, false,
            { { "current", true }, { "playing", true } } },
        { "never played: a green number", u"all_music"_s, [](LibrarySong& s) { s.playCount = 0; }, {}, false, false,
            { { "numberTone", u"fresh"_s } } },
        { "played before", u"all_music"_s, [](LibrarySong& s) { s.playCount = 3; }, {}, false, false,
            { { "numberTone", u"normal"_s } } },
        { "favourite", u"all_music"_s, [](LibrarySong& s) { s.starred = QDateTime::currentDateTime(); }, {}, false,
            false, { { "starMark", true } } },
        { "no heart in the favourites list", u"starred_music"_s,
            [](LibrarySong& s) { s.starred = QDateTime::currentDateTime(); }, {}, false, false,
            { { "starMark", false } } },
        { "cached mark", u"all_music"_s, [](LibrarySong& s) { s.localSongInfo->cachedFilePath = u"a.mp3"_s; }, {},
            false, false, { { "cachedMark", true } } },
        { "no album: the artists alone", u"all_music"_s,
            [](LibrarySong& s) {
                s.artists = { u"A"_s, u"B"_s };
                s.album.clear();
            },
            {}, false, false, { { "subtitle", u"A/B"_s } } },
        { "artists and album", u"all_music"_s,
            [](LibrarySong& s) {
                s.artists = { u"A"_s };
                s.album = u"Blue"_s;
            },
            {}, false, false, { { "subtitle", u"A - Blue"_s } } },
        { "offline without a file: grey and unplayable", u"all_music"_s, [](LibrarySong&) {}, {}, true, false,
            { { "available", false }, { "titleTone", u"dimmed"_s } } },
        { "offline with its cache file", u"all_music"_s, [](LibrarySong&) {}, {}, true, true,
            { { "available", true }, { "titleTone", u"normal"_s } } },
        { "album: no track number reads 1, disc 2 has its badge", u"album"_s,
            [](LibrarySong& s) {
                s.track.reset();
                s.discNumber = 2;
            },
            {}, false, false, { { "trackText", u"1"_s }, { "discBadge", u"2"_s } } },
        { "no disc badge outside albums", u"all_music"_s, [](LibrarySong& s) { s.discNumber = 2; }, {}, false, false,
            { { "trackText", QString() }, { "discBadge", QString() } } },
    };
    for (const Case& c : cases) {
        LibrarySong song = numberedSong(1);
        // A non-zero size and one earlier play keep the default row out of the unknown-duration
        // and never-played rules, so those appear only where a case asks for them.
        song.size = 1000;
        song.playCount = 1;
        // Has to exist before the case's function runs, because several of them write through
        // localSongInfo without checking it.
        song.localSongInfo = LocalSongInfo {};
        song.localSongInfo->id = song.rowId;
        c.song(song);
        Playing now;
        now.setOffline(c.offline);
        if (c.onDisk)
            now.files.onDiskRows.insert(song.rowId);
        FakeSongSource songs;
        const SongListContext context = now.context(&songs);
        const PageInfo page = listOf(c.listType, c.listType == u"album"_s ? u"7"_s : QString());
        // The song under test sits in row 1 behind a plain neighbour, and the loop below reads
        // that row.
        SongListController list(context, page, PlayMode::all, QList<SongListItem> { numberedSong(0), song });
        // Tests whether the optional holds a value, not the value itself: false still makes the
        // song current, only paused. It comes after the list is built because the queue key is
        // taken from the list; with any other key the row would not count as current.
        if (c.playing)
            now.play(song, list.songListQueueKey(), *c.playing);
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(roleOf(list.loader(), 1, it.key()), it.value()) << c.name << ": " << it.key().constData();
    }
}

// The marks follow the playback row by row: only the rows whose marks change
// are told, and a queue from another list marks nothing.
TEST(SongRows, PlayingMarksFollowThePlayback)
{
    FakeSongSource songs;
    Playing now;
    const SongListContext context = now.context(&songs);
    QList<SongListItem> items;
    for (int i = 0; i < 5; ++i)
        items.append(numberedSong(i));
    SongListController list(context, listOf(u"all_music"_s), PlayMode::all, items);
    SongListLoader& rows = list.loader();
    // Attached once the list is filled, so it records only what the playback changes cause.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    now.play(numberedSong(2), u"album=9"_s, true);
    EXPECT_FALSE(roleOf(rows, 2, "current").toBool()) << "the queue came from another list";
    now.play(numberedSong(2), u"all_music"_s, true);
    EXPECT_TRUE(roleOf(rows, 2, "playing").toBool());
    now.state.setPlaying(false);
    EXPECT_TRUE(roleOf(rows, 2, "current").toBool());
    EXPECT_FALSE(roleOf(rows, 2, "playing").toBool());
    now.play(numberedSong(4), u"all_music"_s, true);
    EXPECT_FALSE(roleOf(rows, 2, "current").toBool());
    EXPECT_TRUE(roleOf(rows, 4, "playing").toBool());
    // Argument 0 of dataChanged is the top left index. Songs 2 and 4 are the only ones that become
    // current, so a change told for row 0, 1 or 3 would mean that untouched rows are being
    // redrawn.
    for (const QList<QVariant>& call : changed)
        EXPECT_TRUE(call.at(0).toModelIndex().row() == 2 || call.at(0).toModelIndex().row() == 4);
}

// A tap, a double tap and Enter on a row: what plays and what is selected.
class RowGestures : public testing::Test
{
protected:
    // Builds the page the way the application would and waits for its first rows. It may be called
    // again within a test to switch lists: the page and its lists are replaced, but the recorded
    // plays and the asked count carry on. The song count is copied into the source here, so a test
    // sets it before calling.
    void open(const QString& type = u"all_music"_s)
    {
        auto source = std::make_shared<FakeSongSource>();
        source->count = count;
        songs = source.get();
        // On a mobile network the settings keep songs off: a list other
        // than the local songs asks first.
        now.network.mobile = true;
        files.settings.transformSettings.allowMobileStream = false;
        prompts.panel = [this](QString view, QVariantMap, bool) -> QCoro::Task<std::optional<QVariant>> {
            if (view == u"MobileStreamDialog"_s)
                ++asked;
            // Read each time a question is put, so a test can change the answer between two taps.
            // Both branches are a QVariant, so a refusal is an optional holding an invalid
            // QVariant, not an empty optional.
            std::optional<QVariant> answer = allowStreaming ? QVariant(u"once"_s) : QVariant();
            co_return answer;
        };
        SongLists::Services services { .source = source,
            .scheduler = &clock,
            .playback = now.playback,
            .prompts = prompts,
            .connectivity = now.network,
            .files = now.files,
            .settings = &files.settings };
        lists = std::make_unique<SongLists>(services);
        page = std::make_unique<SongListPageModel>();
        page->setLists(lists.get());
        page->setRoute(*resolveLocation(u"/songs?type="_s + type, false)->argumentsAs<SongsRoute>());
        // No QML engine creates the page here, so the completion call is made by hand, after the
        // lists and the route are set.
        page->componentComplete();
        // The first load waits on the scheduler, and this clock moves only when told to.
        clock.advance(SongListController::firstLoadDelayMs);
        // A failed ASSERT leaves only this function; the test that called open() still runs on.
        ASSERT_TRUE(waitUntil([&] { return page->songs()->rowCount() > 0; }));
    }
    void setDoubleClick(bool on) { files.settings.personalizationSettings.doubleClickToPlay = on; }
    // Takes the number of plays already recorded and returns how many came since. It returns as
    // soon as one more arrives, and otherwise waits up to 300 ms, so an expected 0 costs that
    // whole wait.
    int plays(int before)
    {
        waitUntil([&] { return played.size() > before; }, std::chrono::milliseconds(300));
        return int(played.size()) - before;
    }

    ManualScheduler clock;
    Playing now;
    TestSettings files;
    FakeUserPrompts prompts;
    int count = 250;
    bool allowStreaming = true;
    int asked = 0;
    QList<PlayQueue>& played = now.playback.requests;
    FakeSongSource* songs = nullptr;
    std::unique_ptr<SongLists> lists;
    // Declared after the lists, and both after the fakes, since members are destroyed in reverse:
    // the page goes first, then the lists it points to, then the clock and settings the services
    // point to.
    std::unique_ptr<SongListPageModel> page;
};

TEST_F(RowGestures, TapDoubleTapAndEnter)
{
    open();
    EXPECT_EQ(page->total(), 250);
    EXPECT_EQ(page->rowNumber(0), u"1"_s);

    page->rows()->tap(3);
    ASSERT_EQ(plays(0), 1);
    EXPECT_EQ(played.last().id, u"all_music"_s);
    EXPECT_EQ(played.last().currentIndex, 3);
    page->rows()->doubleTap(3);
    EXPECT_EQ(plays(1), 0) << "a double tap plays only with double-click-to-play";

    setDoubleClick(true);
    page->rows()->tap(4);
    EXPECT_EQ(plays(1), 0) << "with double-click-to-play a single tap does nothing";
    page->rows()->doubleTap(4);
    ASSERT_EQ(plays(1), 1);
    EXPECT_EQ(played.last().currentIndex, 4);
    page->rows()->activate(5);
    ASSERT_EQ(plays(2), 1) << "Enter plays the focused row";

    // Selecting takes over the gestures even with double-click-to-play still on: the tap and Enter
    // select rows 6 and 8, the double tap on 7 does nothing, and nothing plays.
    page->selection()->toggle();
    page->rows()->tap(6);
    page->rows()->doubleTap(7);
    page->rows()->activate(8);
    EXPECT_EQ(plays(3), 0);
    EXPECT_EQ(page->controller()->selectedIndices(), (QList<int> { 6, 8 }));

    page->selection()->toggle();
    now.setOffline(true);
    // setOffline only changes a field of the fake, so the row marks are refreshed by hand.
    // Double-click-to-play is still on, so Enter is the gesture that would otherwise have played
    // row 1.
    page->controller()->refreshRowMarks();
    page->rows()->tap(1);
    page->rows()->activate(1);
    EXPECT_EQ(plays(3), 0) << "offline, a song without its file does not play";
}

// A refused mobile-network question plays nothing; the local songs never ask.
TEST_F(RowGestures, TheMobileNetworkQuestion)
{
    allowStreaming = false;
    open();
    page->rows()->tap(0);
    EXPECT_EQ(plays(0), 0);
    EXPECT_EQ(asked, 1);
    allowStreaming = true;
    page->rows()->tap(0);
    EXPECT_EQ(plays(0), 1);

    // Refusing again makes the next play meaningful: had the local list asked, it would have been
    // turned down. The count therefore stays at 2, one for each tap on the first list.
    allowStreaming = false;
    open(u"local_music"_s);
    page->rows()->tap(0);
    EXPECT_EQ(plays(1), 1);
    EXPECT_EQ(asked, 2);
}

// The queue a play builds from a partly loaded list.
TEST_F(RowGestures, PlayingAPartlyLoadedList)
{
    count = 900;
    open();
    SongListLoader& rows = page->controller()->loader();
    ASSERT_EQ(rows.rowCount(), 100);
    page->rows()->tap(10);
    ASSERT_EQ(plays(0), 1);
    EXPECT_EQ(played.last().songs.size(), 500) << "fewer than 500 loaded: the first 500 are fetched";
    EXPECT_EQ(played.last().currentIndex, 10);
    EXPECT_EQ(rows.rowCount(), 500) << "the list shows the songs the queue got";
    EXPECT_EQ(songs->songReads, 0) << "the fetch brought the queued songs whole";

    // Tapping left 500 rows loaded; this goes on page by page, waiting for each load to end before
    // asking for the next.
    while (rows.rowCount() < 600) {
        rows.fetchMore({});
        ASSERT_TRUE(waitUntil([&] { return !rows.isLoading(); }));
    }
    // The rows keep only what they show: the queued songs are read whole by
    // their ids, in one read, and one gone from the library is left out.
    songs->forgotten.insert(numberedSong(400).rowId);
    // The queue is a window of 500 around the tapped row: it starts at 300 - 250 = 50 and reaches
    // row 549. Song 400 lies inside it and is gone, which leaves 499. It comes after the tapped
    // song, so the current index is still 300 - 50 = 250.
    page->rows()->tap(300);
    ASSERT_EQ(plays(1), 1);
    EXPECT_EQ(rows.rowCount(), 600) << "500 or more loaded: nothing is fetched";
    EXPECT_EQ(songs->songReads, 1);
    EXPECT_EQ(played.last().songs.size(), 499);
    EXPECT_EQ(played.last().songs.first().title, numberedSong(50).title);
    EXPECT_EQ(played.last().currentIndex, 250);

    page->playAll();
    ASSERT_EQ(plays(2), 1);
    EXPECT_FALSE(played.last().currentIndex.has_value()) << "Play All starts over";
    EXPECT_EQ(played.last().songs.first().title, numberedSong(0).title);
}
