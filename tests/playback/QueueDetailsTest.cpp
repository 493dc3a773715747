#include "playback/QueueController.h"

#include "PlaybackTestSupport.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "library/LibraryRows.h"
#include "playback/CurrentSongSources.h"
#include "playback/PlaybackLibrary.h"
#include "playback/PlayerGlobals.h"
#include "shell/CoverColorScheme.h"

#include "support/FakeConnectivity.h"
#include "support/LibraryFileTest.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QImage>

#include <chrono>

using namespace playbacktest;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Answers each album's cover after its own delay, and counts the requests.
class ScriptedCovers : public CoverLookup
{
public:
    struct Answer
    {
        std::optional<QString> file;
        std::chrono::milliseconds delay { 0 };
    };

    QCoro::Task<EntryCoverResult> fetchCover(EntryCoverRequest request) override
    {
        asked.append(request.albumId);
        const Answer answer = answers.value(request.albumId);
        if (answer.delay > 0ms)
            co_await QCoro::sleepFor(answer.delay);
        EntryCoverResult result;
        if (answer.file) {
            result.file = answer.file;
            result.remoteUrl = QUrl(u"http://127.0.0.1:9/cover/"_s + request.albumId);
        }
        co_return result;
    }

    QMap<QString, Answer> answers;
    QStringList asked;
};

// Gives a song without a lyric the lyric "[00:01.00]found <id>", as the lyric
// sources would, then splits it.
// The colours as the light theme draws them.
class LightCoverColoring : public CoverColoring
{
public:
    QCoro::Task<std::optional<CoverColors>> colorsOf(QImage image) override
    {
        return coverColorsOfImage(std::move(image), false);
    }
};

class FoundLyrics : public CurrentLyricsLoader
{
public:
    QCoro::Task<void> load(QueueController& controller, LibrarySong, QString songId) override
    {
        std::optional<PlayQueue>& queue = controller.queue();
        const std::optional<int> index = queue ? queueCurrentSongIndex(*queue) : std::nullopt;
        if (!index)
            co_return;
        AudioInfo& current = queue->songs[*index];
        if (current.id != songId)
            co_return;
        if (!current.lyric || current.lyric->isEmpty())
            current.lyric = u"[00:01.00]found "_s + songId;
        current.parsedLyrics = std::pair<QString, QString> { *current.lyric, QString() };
    }
};

} // namespace

// The controller over a real library file, with covers drawn from real image files.
class QueueDetails : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        library = std::make_unique<DatabasePlaybackLibrary>(*repository);
        covers = std::make_shared<ScriptedCovers>();
        QueueControllerContext context { .connectivity = network };
        context.library = library.get();
        context.covers = covers;
        context.lyrics = std::make_shared<FoundLyrics>();
        context.coverColors = std::make_shared<LightCoverColoring>();
        context.bus = &bus;
        controller = std::make_unique<QueueController>(QueuePlayers::none(), std::move(context));
        audioInfos = queueAudioInfoStream(*controller, [this](const std::optional<AudioInfo>& e) {
            announced.append(e ? e->id + u"|"_s + e->title + (e->coverUri ? u"|cover"_s : QString()) : u"<none>"_s);
        });
    }

    // A stored song of its own album, and a red or blue cover file for that album.
    AudioInfo store(const QString& itemId, std::optional<QString> lyric = std::nullopt)
    {
        Song song(u"subsonic"_s, u"srv"_s, u"default"_s);
        song.id = itemId;
        song.title = u"Song "_s + itemId;
        song.type = u"music"_s;
        song.albumId = u"album-"_s + itemId;
        song.lyric = lyric;
        LibrarySong row = librarySongFromSong(song);
        runTask(saveSong(*db, row));
        return songFromDbRow(row);
    }
    QString coverFile(const QString& name, QColor color)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name + u".png"_s);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    std::optional<AudioInfo> current() const { return queueCurrentSong(*controller->queue()); }
    void settle(std::chrono::milliseconds time = 50ms)
    {
        runTask(QCoro::sleepFor(time));
        drainEvents();
    }

    EventBus bus;
    FakeConnectivity network;
    std::unique_ptr<DatabasePlaybackLibrary> library;
    std::shared_ptr<ScriptedCovers> covers;
    std::unique_ptr<QueueController> controller;
    QStringList announced;
    Subscription audioInfos;
};

TEST_F(QueueDetails, LoadGivesTheEntryItsCoverColoursAndLyricsAndAsksAheadForTheNextCover)
{
    const AudioInfo first = store(u"1"_s);
    const AudioInfo second = store(u"2"_s);
    covers->answers[u"album-1"_s] = { coverFile(u"red"_s, Qt::red) };
    controller->setQueue(PlayQueue({ first, second }, 0, {}, u"list"_s, PlayMode::all));

    runTask(controller->loadCurrentSongDetails());
    settle();

    const AudioInfo loaded = *current();
    ASSERT_TRUE(loaded.coverImage);
    EXPECT_EQ(loaded.coverImage->size(), QSize(64, 64));
    EXPECT_EQ(loaded.coverUri, QUrl::fromLocalFile(dir.filePath(u"red.png"_s)));
    EXPECT_EQ(loaded.remoteCoverUrl, QUrl(u"http://127.0.0.1:9/cover/album-1"_s));
    ASSERT_TRUE(loaded.coverColors);
    // A red cover gives a red-leaning scheme.
    EXPECT_GT(loaded.coverColors->primaryColor.red(), loaded.coverColors->primaryColor.blue());
    EXPECT_EQ(loaded.mainLyric(), u"[00:01.00]found "_s + first.id);
    EXPECT_THAT(covers->asked, testing::UnorderedElementsAre(u"album-1"_s, u"album-2"_s));
    // The fresh entry first, then the one with its cover and lyrics.
    EXPECT_THAT(announced, ElementsAre(first.id + u"|Song 1"_s, first.id + u"|Song 1|cover"_s));
}

TEST_F(QueueDetails, ACoverThatComesAfterTheUserMovedOnLeavesTheNewSongsCover)
{
    const AudioInfo first = store(u"1"_s);
    const AudioInfo second = store(u"2"_s);
    covers->answers[u"album-1"_s] = { coverFile(u"red"_s, Qt::red), 300ms };
    covers->answers[u"album-2"_s] = { coverFile(u"blue"_s, Qt::blue) };
    controller->setQueue(PlayQueue({ first, second }, 0, {}, u"list"_s, PlayMode::all));

    QCoro::Task<void> slow = controller->loadCurrentSongDetails();
    settle();
    controller->queue()->currentIndex = 1;
    runTask(controller->loadCurrentSongDetails());
    runTask(std::move(slow));
    settle();

    EXPECT_EQ(current()->id, second.id);
    EXPECT_EQ(current()->coverUri, QUrl::fromLocalFile(dir.filePath(u"blue.png"_s)));
    EXPECT_TRUE(current()->coverColors);
    // The first song's entry was not given the late cover after the move either.
    EXPECT_FALSE(controller->queue()->songs.first().coverUri);
}

TEST_F(QueueDetails, ASongWithoutACoverShowsNoneAndTheLastCoverIsKeptOnlyUntilThen)
{
    const AudioInfo first = store(u"1"_s);
    const AudioInfo second = store(u"2"_s);
    covers->answers[u"album-1"_s] = { coverFile(u"red"_s, Qt::red) };
    controller->setQueue(PlayQueue({ first, second }, 0, {}, u"list"_s, PlayMode::all));
    runTask(controller->loadCurrentSongDetails());
    settle();
    controller->queue()->currentIndex = 1;
    announced.clear();

    runTask(controller->loadCurrentSongDetails());
    settle();

    // The fresh entry shows the previous cover while its own is looked up.
    EXPECT_THAT(announced, ElementsAre(second.id + u"|Song 2|cover"_s, second.id + u"|Song 2"_s));
    EXPECT_FALSE(current()->coverImage);
    EXPECT_FALSE(current()->coverColors);
}

TEST_F(QueueDetails, HandlersOnTheBusReloadOrReplaceTheEntry)
{
    const AudioInfo first = store(u"1"_s);
    const AudioInfo plain = store(u"2"_s, u"plain words"_s);
    const AudioInfo timed = store(u"3"_s, u"[00:02.00]timed"_s);
    covers->answers[u"album-1"_s] = { coverFile(u"red"_s, Qt::red) };
    controller->setQueue(PlayQueue({ first, plain, timed }, 0, {}, u"list"_s, PlayMode::all));
    runTask(controller->loadCurrentSongDetails());
    settle();
    const int asked = covers->asked.size();

    // Resumed with cover colours: nothing to do.
    bus.fire(AppLifecycleEvent { u"AppLifecycleState.resumed"_s });
    settle();
    EXPECT_EQ(covers->asked.size(), asked);

    // A renamed current song keeps its cover and lyrics and is announced anew.
    auto renamed = std::make_shared<LibrarySong>(*runTask(library->findSongById(first.id)));
    renamed->title = u"Renamed"_s;
    announced.clear();
    SongUpdatedEvent update;
    update.song = renamed;
    bus.fire(update);
    settle();
    EXPECT_EQ(current()->title, u"Renamed"_s);
    EXPECT_TRUE(current()->coverUri);
    EXPECT_EQ(current()->mainLyric(), u"[00:01.00]found "_s + first.id);
    EXPECT_THAT(announced, ElementsAre(first.id + u"|Renamed|cover"_s));
    // Another song of the queue is replaced in place, silently.
    auto other = std::make_shared<LibrarySong>(*runTask(library->findSongById(timed.id)));
    other->title = u"Other"_s;
    announced.clear();
    SongUpdatedEvent otherUpdate;
    otherUpdate.song = other;
    bus.fire(otherUpdate);
    settle();
    EXPECT_EQ(controller->queue()->songs[2].title, u"Other"_s);
    EXPECT_TRUE(announced.isEmpty());

    // A tag lyric replaces a stored lyric without time tags, never a timed one.
    bus.fire(SongTagLyricEvent { plain.id, u"[00:03.00]from tags"_s });
    bus.fire(SongTagLyricEvent { timed.id, u"[00:04.00]from tags"_s });
    settle(200ms);
    EXPECT_EQ(runTask(library->findLocalSongInfo(plain.id))->savedLyrics, u"[00:03.00]from tags"_s);
    const std::optional<LocalSongInfo> timedLocal = runTask(library->findLocalSongInfo(timed.id));
    EXPECT_TRUE(!timedLocal || !timedLocal->savedLyrics);

    // The tag lyric of the current song reaches its entry.
    controller->queue()->currentIndex = 1;
    bus.fire(SongTagLyricEvent { plain.id, u"[00:05.00]current from tags"_s });
    settle(200ms);
    EXPECT_EQ(current()->mainLyric(), u"[00:05.00]current from tags"_s);

    // Resumed without cover colours (this song has no cover): looked up again.
    const int before = covers->asked.size();
    bus.fire(AppLifecycleEvent { u"AppLifecycleState.resumed"_s });
    settle();
    EXPECT_GT(covers->asked.size(), before);
}

// The lookup the program installs asks the client of the entry's own server;
// a song whose server is gone gets no cover rather than the current server's.
TEST(ServerCoverLookupTest, AnEntryOfAnUnknownServerGetsNoCover)
{
    ServerCoverLookup lookup(CoverServices {});
    const EntryCoverResult result
        = runTask(lookup.fetchCover(EntryCoverRequest { u"a"_s, u"c"_s, u"Album"_s, u"Artist"_s, u"gone"_s }));
    EXPECT_FALSE(result.file);
    EXPECT_FALSE(result.remoteUrl);
}

TEST(CoverColours, ColourlessCoversGiveNoScheme)
{
    QImage grey(32, 32, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    EXPECT_FALSE(runTask(coverColorsOfImage(grey, true)));
    EXPECT_FALSE(runTask(coverColorsOfImage(QImage(), false)));
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(QColor(20, 60, 200));
    const std::optional<CoverColors> colors = runTask(coverColorsOfImage(blue, true));
    ASSERT_TRUE(colors);
    EXPECT_TRUE(colors->isDark);
    EXPECT_GT(colors->primaryColor.blue(), colors->primaryColor.red());
}
