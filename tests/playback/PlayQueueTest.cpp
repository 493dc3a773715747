/*
 * Checks the play queue at two levels. The first tests call free functions on PlayQueue values:
 * the search for the next and previous entry, the saved JSON form, and the making of an AudioInfo
 * from a library row. The later ones drive a QueueController over fake connectivity and a fake
 * store, then call drainEvents() before they compare what its two streams announced. Throughout,
 * currentIndex is a position in effectiveIndices, the play order, and the value found there is the
 * index into songs.
 */
#include "playback/PlayQueue.h"

#include "PlaybackTestSupport.h"
#include "core/OrderedJson.h"
#include "library/LibraryRows.h"
#include "playback/AudioCacheStore.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueueController.h"
#include "preferences/SavedPlayQueue.h"
#include "support/FakeConnectivity.h"
#include "support/FakeQueueStore.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <QTemporaryDir>
#include <functional>

using namespace playbacktest;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Optional;
using namespace std::chrono_literals;

namespace {

// One row of the table below, filled by position, so the field order matters. An empty next or
// previous means the search finds nothing to play.
struct SearchCase
{
    const char* name;
    int songs;
    std::optional<int> current;
    PlayMode mode;
    bool loopMode;
    bool offline;
    QList<int> cached; // song indices with a file on disk
    std::optional<int> next;
    std::optional<int> previous;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SearchCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class NextAndPrevious : public testing::TestWithParam<SearchCase>
{
protected:
    // The cache files live in a real folder; the search asks the store.
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running against a folder that does not
        // exist.
        ASSERT_TRUE(dir.isValid());
        AppPaths paths = AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s));
        paths.cacheEnabled = true;
        // The test body writes its files with QFile, which does not create folders.
        ASSERT_TRUE(QDir().mkpath(paths.songsCacheFolder));
        store.setPaths(paths);
    }

    // Declared before the store, so the folder is removed only after the store is gone.
    QTemporaryDir dir;
    AudioCacheStore store { AudioCacheContext {} };
};

TEST_P(NextAndPrevious, FollowModeLoopAndOfflineCache)
{
    const SearchCase& c = GetParam();
    const PlayQueue queue = queueOf(c.songs, c.current, c.mode);
    for (int index : c.cached) {
        // The cached indices become files named after the song ids: { 1, 3 } creates s1.mp3 and
        // s3.mp3. The content is arbitrary, as only the existence of the file is asked for.
        QFile file(store.songsCacheFolder() + u"/s"_s + QString::number(index) + u".mp3"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("audio");
    }
    QueueSearchContext context;
    context.loopMode = c.loopMode;
    context.offline = c.offline;
    FakeQueueStore files;
    // Uses the store's own path for each entry, so a case passes only if that path and the file
    // names above agree.
    files.onDisk = [this](const AudioInfo& e) { return QFile::exists(store.cachedAudioPath(e)); };
    context.store = &files;

    EXPECT_EQ(nextQueueIndex(queue, context), c.next);
    EXPECT_EQ(previousQueueIndex(queue, context), c.previous);
}

// Going back from the first entry wraps to the last even without loop, while going on from the
// last needs loop. Offline, entries without a file are passed over: from 0 of 5 with only 3
// cached, next skips 1 and 2 and previous skips 4, so both give 3. With nothing cached the search
// comes back to the current entry, except that next without loop finds nothing. Mode one stays on
// its entry even when offline and uncached.
INSTANTIATE_TEST_SUITE_P(Cases, NextAndPrevious,
    testing::Values(SearchCase { "empty", 0, std::nullopt, PlayMode::all, true, false, {}, std::nullopt, std::nullopt },
        SearchCase { "no current", 3, std::nullopt, PlayMode::all, false, false, {}, 0, 0 },
        SearchCase { "one song loop", 1, 0, PlayMode::all, true, false, {}, 0, 0 },
        SearchCase { "one song no loop", 1, 0, PlayMode::all, false, false, {}, std::nullopt, 0 },
        SearchCase { "one song shuffle no loop", 1, 0, PlayMode::shuffle, false, false, {}, std::nullopt, 0 },
        SearchCase { "single loop mode", 4, 2, PlayMode::one, false, false, {}, 2, 2 },
        SearchCase { "single loop offline", 4, 2, PlayMode::one, false, true, {}, 2, 2 },
        SearchCase { "middle", 4, 1, PlayMode::all, false, false, {}, 2, 0 },
        SearchCase { "last no loop", 4, 3, PlayMode::all, false, false, {}, std::nullopt, 2 },
        SearchCase { "last loop", 4, 3, PlayMode::all, true, false, {}, 0, 2 },
        SearchCase { "first wraps back", 4, 0, PlayMode::all, false, false, {}, 1, 3 },
        SearchCase { "shuffle moves by position", 4, 3, PlayMode::shuffle, true, false, {}, 0, 2 },
        SearchCase { "offline skips uncached", 5, 0, PlayMode::all, true, true, { 3 }, 3, 3 },
        SearchCase { "offline two cached", 5, 0, PlayMode::all, true, true, { 1, 3 }, 1, 3 },
        SearchCase { "offline none cached loop", 4, 1, PlayMode::all, true, true, {}, 1, 1 },
        SearchCase { "offline none cached no loop", 4, 1, PlayMode::all, false, true, {}, std::nullopt, 1 },
        SearchCase { "offline cached only before", 4, 2, PlayMode::all, false, true, { 0 }, std::nullopt, 0 },
        SearchCase { "online ignores cache", 4, 0, PlayMode::all, false, false, { 3 }, 1, 3 }),
    [](const testing::TestParamInfo<SearchCase>& info) {
        // Test names may hold only letters, digits and underscores, so "last no loop" becomes
        // "last_no_loop". Names must still differ after that. The cast is needed because isalnum()
        // is undefined for negative char values.
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(PlayQueueRecord, EmptyOrderBecomesIdentityAndPlayOrderSkipsStrayValues)
{
    PlayQueue queue = queueOf(3, 1);
    EXPECT_THAT(queue.effectiveIndices, ElementsAre(0, 1, 2));
    // There is no song 7, so the play order leaves it out and goes from s2 to s0.
    queue.effectiveIndices = { 2, 7, 0 };
    EXPECT_THAT(idsOf(queueSongsInPlayOrder(queue)), ElementsAre(u"s2"_s, u"s0"_s));
    // Position 1 holds the stray 7, so there is no current song, although songs has an entry at
    // index 1.
    queue.currentIndex = 1;
    EXPECT_EQ(queueCurrentSong(queue), std::nullopt);
    queue.currentIndex = 0;
    ASSERT_TRUE(queueCurrentSong(queue));
    EXPECT_EQ(queueCurrentSong(queue)->id, u"s2"_s);
    // The current position 0 points to song 2, so the replacement must land in songs[2] and not in
    // songs[0].
    replaceQueueCurrentSong(queue, entry(u"x"_s));
    EXPECT_EQ(queue.songs.at(2).id, u"x"_s);
}

// The songs are left out of the saved form, so a queue read back has its order and position but an
// empty list, which must be filled before anything can play.
TEST(PlayQueueSavedForm, RoundTripKeepsEverythingButSongs)
{
    PageInfo page { u"album"_s, u"Title"_s, u"Sub"_s, u"al-1"_s, true };
    const PlayQueue queue(queueOf(3, 2).songs, 2, { 2, 0, 1 }, u"album-al-1"_s, PlayMode::shuffle, 61234, page);
    const QJsonObject json = savedQueueToJson(queue).toJsonObject();
    // This flag is stored as the text "true", not as a JSON boolean.
    EXPECT_EQ(json.value(u"pageInfo"_s).toObject().value(u"isSmartPlaylist"_s), u"true"_s);
    // The mode is stored as a number: 1 is shuffle here, and the next test reads 0 as all and 2 as
    // one. Changing these numbers would change the meaning of queues already saved.
    EXPECT_EQ(json.value(u"playMode"_s).toInt(), 1);
    EXPECT_FALSE(json.contains(u"songs"_s));

    const std::optional<PlayQueue> read = playQueueFromSavedJson(json);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, queue.id);
    EXPECT_THAT(read->effectiveIndices, ElementsAre(2, 0, 1));
    EXPECT_EQ(read->currentIndex, 2);
    EXPECT_EQ(read->position, 61234);
    EXPECT_EQ(read->playMode, PlayMode::shuffle);
    EXPECT_EQ(read->pageInfo, page);
    EXPECT_TRUE(read->songs.isEmpty());
}

TEST(PlayQueueSavedForm, ReadsLenientlyAndRefusesWithoutRequiredKeys)
{
    struct Case
    {
        const char* json;
        bool readable;
        PlayMode mode;
        std::optional<int> current;
    };
    // Only id and position are required. A missing playMode is read as shuffle, and a missing or
    // null currentIndex as no current entry. In the two unreadable rows the mode and index are
    // fillers that are never compared.
    const Case cases[] = {
        { R"({"id":"a","position":5})", true, PlayMode::shuffle, std::nullopt },
        { R"({"id":"a","position":5,"playMode":2,"currentIndex":null,"pageInfo":null})", true, PlayMode::one,
            std::nullopt },
        { R"({"id":"a","position":5,"playMode":0,"currentIndex":3,"pageInfo":{"type":"album"}})", true, PlayMode::all,
            3 },
        { R"({"position":5})", false, PlayMode::all, std::nullopt },
        { R"({"id":"a"})", false, PlayMode::all, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject object = QJsonDocument::fromJson(c.json).object();
        const std::optional<PlayQueue> read = playQueueFromSavedJson(object);
        ASSERT_EQ(read.has_value(), c.readable);
        if (!read)
            continue;
        EXPECT_EQ(read->playMode, c.mode);
        EXPECT_EQ(read->currentIndex, c.current);
        // An order missing from the JSON stays empty, as there are no songs yet to number.
        EXPECT_TRUE(read->effectiveIndices.isEmpty());
        // A page record is there even when the JSON has null or no pageInfo at all, with an empty
        // title and the flag off.
        ASSERT_TRUE(read->pageInfo);
        EXPECT_EQ(read->pageInfo->pageTitle, QString());
        EXPECT_FALSE(read->pageInfo->isSmartPlaylist);
    }
}

// The row sets most sources at first, then takes them away one by one to show which value wins and
// what the fallback is.
TEST(AudioInfoFromRow, TakesLocalDataAndDefaults)
{
    LibrarySong row;
    row.serverType = u"subsonic"_s;
    row.rowId = u"subsonic_srv_default_7"_s;
    row.id = u"7"_s;
    row.title = u"Song"_s;
    row.artists = { u"A"_s, u"B"_s };
    row.artistIds = { u"1"_s, u"2"_s };
    row.duration = 215;
    row.suffix = u"flac"_s;
    row.lyric = u"row lyric"_s;
    row.starred = QDateTime::currentDateTime();
    LocalSongInfo local;
    local.id = row.rowId;
    local.savedLyrics = u"saved"_s;
    local.cachedFilePath = u"/music/Song.flac"_s;
    row.localSongInfo = local;

    AudioInfo info = songFromDbRow(row);
    // The id of the result is the row id, unique across servers and users by its prefix; the
    // server's own "7" goes to itemId.
    EXPECT_EQ(info.id, row.rowId);
    EXPECT_EQ(info.itemId, u"7"_s);
    EXPECT_EQ(info.artist, u"A/B"_s);
    EXPECT_EQ(info.artistIds, u"1/2"_s);
    EXPECT_EQ(info.duration, std::chrono::seconds(215));
    EXPECT_EQ(info.suffix, u"flac"_s);
    // The row has no year, and 1970 stands in for it.
    EXPECT_EQ(info.year, 1970);
    EXPECT_TRUE(info.starred);
    // Lyrics saved locally win over those of the row.
    EXPECT_EQ(info.lyric, u"saved"_s);
    EXPECT_EQ(info.cachedFilePath, u"/music/Song.flac"_s);
    // No cover id was set on the row, so the row id takes its place.
    EXPECT_EQ(info.coverArtId, row.rowId);
    EXPECT_EQ(info.path, QString());

    // Once there is a path, its extension wins over the suffix field: "ogg" replaces "flac". With
    // the saved lyrics emptied, the row's own lyric comes back.
    row.path = u"Artist/Album/01 Song.ogg"_s;
    row.localSongInfo->savedLyrics = QString();
    info = songFromDbRow(row);
    EXPECT_EQ(info.suffix, u"ogg"_s);
    EXPECT_EQ(info.lyric, u"row lyric"_s);
    // A path without a dot is taken whole as the suffix; it falls back neither to "flac" nor to
    // "mp3".
    row.path = u"noextension"_s;
    EXPECT_EQ(songFromDbRow(row).suffix, u"noextension"_s);
    // With neither path nor suffix the default is mp3.
    row.path.reset();
    row.suffix.reset();
    EXPECT_EQ(songFromDbRow(row).suffix, u"mp3"_s);
}

// The controller with a recorder of its stream and a shuffle that always
// draws the first candidate, so orders are predictable.
class QueueEdits : public testing::Test
{
protected:
    QueueEdits()
    {
        QueueControllerContext context { .connectivity = network, .store = store };
        context.random = [](int) { return 0; };
        controller = std::make_unique<QueueController>(QueuePlayers::none(), std::move(context));
        queueEvents
            = queueChangedStream(*controller, [this](const QList<AudioInfo>& list) { announced.append(idsOf(list)); });
        currentEvents = queueAudioInfoStream(
            *controller, [this](const std::optional<AudioInfo>& e) { current.append(e ? e->id : u"<none>"_s); });
    }

    // Needs a queue to be set, since the optional is dereferenced without a check.
    std::optional<AudioInfo> currentSong() const { return queueCurrentSong(*controller->queue()); }

    // The order of these members matters. The fakes are declared before the controller that uses
    // them and so outlive it, and the subscriptions come last, so they end before the controller
    // and the lists their callbacks write to.
    FakeConnectivity network;
    FakeQueueStore store;
    // A reference to the fake's counter, so a test reads the current count and not a copy.
    const int& progressStores = store.progressStores;
    std::unique_ptr<QueueController> controller;
    QList<QStringList> announced;
    QStringList current;
    Subscription queueEvents;
    Subscription currentEvents;
};

TEST_F(QueueEdits, ShuffleKeepsCurrentSongFirstAndAllRestoresItsIndex)
{
    controller->setQueue(queueOf(5, 2));
    controller->setPlayMode(false, PlayMode::shuffle);
    const PlayQueue& queue = *controller->queue();
    // The order 0 1 2 3 4 becomes 4 1 2 3 0, then 3 1 2 4 0, then 2 1 3 4 0, then 1 2 3 4 0 by
    // swapping the last, fourth, third and second place with the first. Moving song 2 to the front
    // gives 2 1 3 4 0, so the current position is 0 while the song stays the same.
    EXPECT_EQ(queue.currentIndex, 0);
    EXPECT_EQ(queue.effectiveIndices.first(), 2);
    EXPECT_EQ(QSet<int>(queue.effectiveIndices.begin(), queue.effectiveIndices.end()), (QSet<int> { 0, 1, 2, 3, 4 }));
    // Fisher-Yates with j = 0 every time, then the current song moved to the front.
    EXPECT_THAT(queue.effectiveIndices, ElementsAre(2, 1, 3, 4, 0));

    controller->setPlayMode(false, PlayMode::shuffle);
    drainEvents();
    EXPECT_EQ(announced.size(), 1) << "the same mode again changes nothing";

    // Without arguments the call moves on to the following mode: shuffle to one, then one to all.
    controller->setPlayMode();
    EXPECT_EQ(controller->queue()->playMode, PlayMode::one);
    // The order is the plain one again, so the position must go from 0 back to 2 to stay on s2.
    EXPECT_EQ(controller->queue()->currentIndex, 2);
    EXPECT_THAT(controller->queue()->effectiveIndices, ElementsAre(0, 1, 2, 3, 4));
    controller->setPlayMode();
    EXPECT_EQ(controller->queue()->playMode, PlayMode::all);
    EXPECT_EQ(currentSong()->id, u"s2"_s);

    drainEvents();
    // Three mode changes give three announcements; setQueue() and the repeated mode add none. The
    // current entry is announced each time, though it is s2 throughout.
    ASSERT_EQ(announced.size(), 3);
    EXPECT_THAT(announced.first(), ElementsAre(u"s2"_s, u"s1"_s, u"s3"_s, u"s4"_s, u"s0"_s));
    EXPECT_THAT(current, ElementsAre(u"s2"_s, u"s2"_s, u"s2"_s));
}

// Without a queue a mode switch creates none. With an empty queue the mode is stored, but nothing
// is announced as there is no order to change.
TEST_F(QueueEdits, ModeSwitchWithoutSongsOrQueue)
{
    controller->setPlayMode(false, PlayMode::one);
    EXPECT_FALSE(controller->queue());

    controller->setQueue(PlayQueue({}, std::nullopt, {}, u"empty"_s, PlayMode::all));
    controller->setPlayMode(false, PlayMode::shuffle);
    EXPECT_EQ(controller->queue()->playMode, PlayMode::shuffle);
    EXPECT_TRUE(controller->queue()->effectiveIndices.isEmpty());
    drainEvents();
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(QueueEdits, InsertAfterCurrentIsNextInEveryMode)
{
    for (PlayMode mode : { PlayMode::all, PlayMode::shuffle, PlayMode::one }) {
        SCOPED_TRACE(enumName(mode).toStdString());
        controller->setQueue(queueOf(4, 1, PlayMode::all));
        controller->setPlayMode(false, mode);
        // The position counts in play order: 2 in the plain order, where s1 is at 1, but 1 after
        // the shuffle, which moves s1 to 0.
        const int position = *controller->queue()->currentIndex + 1;
        controller->insertIntoQueue(position, entry(u"new"_s));
        // A copy, because its mode is changed below for the query and the controller's queue must
        // keep its own.
        PlayQueue queue = *controller->queue();
        EXPECT_EQ(queue.songs.size(), 5);
        EXPECT_EQ(currentSong()->id, u"s1"_s);
        // Mode one repeats the song; the entry is next in the play order all the same.
        queue.playMode = PlayMode::all;
        EXPECT_EQ(queueNextSong(queue, {})->id, u"new"_s);
    }
}

TEST_F(QueueEdits, RemoveKeepsOrWrapsTheCurrentSong)
{
    controller->setQueue(queueOf(4, 2));
    // An entry before the current one goes, so the position drops from 2 to 1 to stay on s2.
    controller->removeFromQueue(0);
    EXPECT_EQ(controller->queue()->currentIndex, 1);
    EXPECT_EQ(currentSong()->id, u"s2"_s);
    EXPECT_THAT(controller->queue()->effectiveIndices, ElementsAre(0, 1, 2));

    // Removing the current entry makes the one after it current.
    controller->removeFromQueue(1);
    EXPECT_EQ(currentSong()->id, u"s3"_s);

    // The current entry at the last position: wrap to the start.
    controller->removeFromQueue(1);
    EXPECT_EQ(controller->queue()->currentIndex, 0);
    EXPECT_EQ(currentSong()->id, u"s1"_s);

    // Position 5 does not exist: the queue stays as it is and nothing is announced, which is why
    // three lists are expected below and not four.
    controller->removeFromQueue(5);
    EXPECT_EQ(controller->queue()->songs.size(), 1);

    drainEvents();
    EXPECT_THAT(announced,
        ElementsAre(ElementsAre(u"s1"_s, u"s2"_s, u"s3"_s), ElementsAre(u"s1"_s, u"s3"_s), ElementsAre(u"s1"_s)));
}

TEST_F(QueueEdits, RemoveInShuffleRenumbersThePlayOrder)
{
    controller->setQueue(PlayQueue(queueOf(4, 0).songs, 0, { 3, 1, 0, 2 }, u"list"_s, PlayMode::shuffle));
    // Position 1 holds song 1. Without it the order is 3 0 2, and as the songs behind it move down
    // by one, 3 becomes 2 and 2 becomes 1, giving 2 0 1. Without the renumbering, 3 would point
    // past the end of the three remaining songs.
    controller->removeFromQueue(1);
    EXPECT_THAT(controller->queue()->effectiveIndices, ElementsAre(2, 0, 1));
    EXPECT_THAT(idsOf(controller->currentQueueSongs()), ElementsAre(u"s3"_s, u"s0"_s, u"s2"_s));
}

TEST_F(QueueEdits, JumpAndPlayQueuedSong)
{
    controller->setQueue(queueOf(4, 0));
    {
        QCoro::Task<void> jumping = controller->jumpToQueueIndex(3);
        drainEvents();
        EXPECT_TRUE(jumping.isReady());
    }
    EXPECT_EQ(controller->queue()->currentIndex, 3);
    // A jump that succeeds stores the progress once.
    EXPECT_EQ(progressStores, 1);

    // Index 4 is just past the four songs, -1 is below them and "nope" is no song's id. These
    // three calls must change nothing, so the counter rises by one only, for s1.
    QCoro::Task<void> outside = controller->jumpToQueueIndex(4);
    QCoro::Task<void> negative = controller->jumpToQueueIndex(-1);
    QCoro::Task<void> missing = controller->playQueueSong(u"nope"_s);
    QCoro::Task<void> found = controller->playQueueSong(u"s1"_s);
    drainEvents();
    EXPECT_EQ(controller->queue()->currentIndex, 1);
    EXPECT_EQ(progressStores, 2);
}

// Clearing removes the queue itself and does not leave an empty one. Listeners still get one empty
// list and one announcement without an entry, so they can drop what they show.
TEST_F(QueueEdits, ClearAnnouncesAnEmptyListAndNoEntry)
{
    controller->setQueue(queueOf(2, 0));
    controller->clearQueue();
    EXPECT_FALSE(controller->queue());
    EXPECT_TRUE(controller->currentQueueSongs().isEmpty());
    EXPECT_EQ(controller->currentQueueNextSong(), std::nullopt);
    drainEvents();
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.first().isEmpty());
    EXPECT_THAT(current, ElementsAre(u"<none>"_s));
}

TEST_F(QueueEdits, SameQueueNeedsSameListSameSongAndAStart)
{
    // With no queue set, nothing can be the same.
    EXPECT_FALSE(controller->isSameQueue(queueOf(3, 0)));
    controller->setQueue(queueOf(3, 1));
    EXPECT_TRUE(controller->isSameQueue(queueOf(3, 1)));
    EXPECT_FALSE(controller->isSameQueue(queueOf(3, 2)));
    // A queue that names no starting entry is not the same, even with equal songs and id.
    EXPECT_FALSE(controller->isSameQueue(queueOf(3, std::nullopt)));
    PlayQueue other = queueOf(3, 1);
    // Equal songs and position are not enough when the list id differs.
    other.id = u"other"_s;
    EXPECT_FALSE(controller->isSameQueue(other));
}

// The controller is no QObject: a start or a skip still waiting for the
// long-audio store when the controller goes ends at its next step without
// touching it (the sanitizer build reports any touch).
TEST(QueueControllerLifetime, AStartOrASkipWaitingWhenTheControllerGoesEndsWithoutIt)
{
    for (const bool start : { true, false }) {
        SCOPED_TRACE(start ? "start" : "skip");
        FakeConnectivity network;
        FakeQueueStore store;
        // This wait of 30 ms holds both the start and the skip at the store, which leaves time to
        // destroy the controller in between.
        store.progressStep = []() -> QCoro::Task<void> { co_await QCoro::sleepFor(30ms); };
        auto controller = std::make_unique<QueueController>(
            QueuePlayers::none(), QueueControllerContext { .connectivity = network, .store = store });
        controller->setQueue(queueOf(3, 0));
        bool done = false;
        // This lambda is a coroutine, and its capture lives in the lambda object, not in the
        // coroutine's frame. The object must therefore outlive the task, which it does by lasting
        // until the end of the loop body.
        auto waitFor = [&done](QCoro::Task<void> task) -> QCoro::Task<void> {
            co_await std::move(task);
            done = true;
        };
        // Turns the skip's Task<bool> into a Task<void>, so that both cases can go through
        // waitFor.
        auto ignoreResult = [](QCoro::Task<bool> task) -> QCoro::Task<void> { co_await std::move(task); };
        std::optional<QCoro::Task<void>> waiting;
        if (start) {
            QCoro::Task<void> starting = controller->startQueue(queueOf(4, 2));
            waiting.emplace(waitFor(std::move(starting)));
        } else {
            QCoro::Task<bool> skipping = controller->skipToNext();
            QCoro::Task<void> ignoring = ignoreResult(std::move(skipping));
            waiting.emplace(waitFor(std::move(ignoring)));
        }
        // If the task were already finished here, the reset would come too late to test anything.
        ASSERT_FALSE(done);
        controller.reset();
        // The task must still run to its end after the controller is gone; a caller waiting on it
        // would otherwise hang.
        EXPECT_TRUE(waitUntil([&] { return done; }, 20s));
    }
}

} // namespace

TEST(AudioInfoEquality, ComparesWhatIsPlayedAndShownNotTheServerFieldsOrLyric)
{
    AudioInfo base = entry(u"s1"_s);
    base.itemId = u"item"_s;
    // Set so that clearing the cover in the compared list below makes a real difference.
    base.coverUri = QUrl(u"file:///covers/a.jpg"_s);
    const std::function<void(AudioInfo&)> ignored[] = {
        [](AudioInfo& e) { e.itemId = u"other"_s; },
        [](AudioInfo& e) { e.lyric = u"words"_s; },
        [](AudioInfo& e) { e.coverArtId = u"c"_s; },
        [](AudioInfo& e) { e.mediaSourceId = u"m"_s; },
        [](AudioInfo& e) { e.serverId = u"another"_s; },
    };
    // Entries that compare equal must also hash equal, or a QSet or QHash could hold both. A field
    // added to qHash must therefore also be compared by ==.
    for (const auto& change : ignored) {
        AudioInfo other = base;
        change(other);
        EXPECT_EQ(other, base);
        EXPECT_EQ(qHash(other), qHash(base));
    }
    const std::function<void(AudioInfo&)> compared[] = {
        [](AudioInfo& e) { e.id = u"s2"_s; },
        [](AudioInfo& e) { e.title = u"T"_s; },
        [](AudioInfo& e) { e.duration = std::chrono::milliseconds(5); },
        [](AudioInfo& e) { e.starred = true; },
        [](AudioInfo& e) { e.cachedFilePath = u"/x.mp3"_s; },
        [](AudioInfo& e) { e.trackGain = -3.5; },
        [](AudioInfo& e) { e.coverUri.reset(); },
        [](AudioInfo& e) { e.lyricOffset = 200; },
    };
    // Each change alone must make the entries differ. Hashes are not compared here, since unequal
    // entries may share one.
    for (const auto& change : compared) {
        AudioInfo other = base;
        change(other);
        EXPECT_NE(other, base);
    }
    EXPECT_EQ(QSet<AudioInfo>({ base, base }).size(), 1);
}
