// Which of a list's songs a play request queues.

#include "browse/QueueWindow.h"
#include "browse/FakeSongSource.h"

#include <gtest/gtest.h>

namespace {
QList<LibrarySong> numbered(int count, int seconds = 180)
{
    QList<LibrarySong> songs;
    for (int i = 0; i < count; ++i) {
        songs.append(numberedSong(i));
        songs.last().duration = seconds;
    }
    return songs;
}
} // namespace

// The window around the chosen song: the first 500, 250 on each side, or the last 500.
TEST(QueueWindow, FiveHundredSongsAroundTheChosenOne)
{
    struct Case
    {
        int count;
        int row;
        int first;
        int size;
        int index;
    };
    const Case cases[] = {
        { 500, 10, 0, 500, 10 },
        { 600, 100, 0, 500, 100 },
        { 600, 300, 50, 500, 250 },
        { 600, 400, 100, 500, 300 },
        { 600, 349, 99, 500, 250 },
        { 600, 350, 100, 500, 250 },
        { 120, 10, 0, 120, 10 },
    };
    for (const Case& c : cases) {
        const QList<LibrarySong> songs = numbered(c.count);
        const QueueWindow window = queueWindow(songs, songs, songs.at(c.row), true, false, false, 7, {});
        ASSERT_EQ(window.songs.size(), c.size) << c.count << " songs, row " << c.row;
        EXPECT_EQ(window.songs.first().id, songs.at(c.first).id) << c.count << " songs, row " << c.row;
        EXPECT_EQ(window.index, c.index) << c.count << " songs, row " << c.row;
    }
    // Play All: no index, the first 500.
    const QList<LibrarySong> songs = numbered(600);
    const QueueWindow all = queueWindow(songs, songs, songs.first(), false, false, false, 7, {});
    EXPECT_EQ(all.songs.size(), 500);
    EXPECT_FALSE(all.index.has_value());
}

// Long audio is left out only when the chosen song is not long itself; a song
// of exactly the limit stays, and a start at exactly the limit counts as long.
TEST(QueueWindow, LongAudioFilter)
{
    QList<LibrarySong> songs = numbered(4);
    songs[0].duration = 4 * 60;
    songs[1].duration = 420;
    songs[2].duration = 421;
    songs[3].duration = 30 * 60;
    struct Case
    {
        bool exclude;
        int start;
        int kept;
    };
    const Case cases[] = { { true, 0, 2 }, { true, 3, 4 }, { false, 0, 4 }, { true, 1, 4 } };
    for (const Case& c : cases) {
        const QueueWindow window = queueWindow(songs, songs, songs.at(c.start), true, false, c.exclude, 7, {});
        EXPECT_EQ(window.songs.size(), c.kept) << c.exclude << " from " << c.start;
    }
}

// A complete list in shuffle is shuffled before the window is cut.
TEST(QueueWindow, ACompleteListInShuffleIsShuffledFirst)
{
    const QList<LibrarySong> songs = numbered(600);
    int draws = 0;
    const QueueRandom lastFirst = [&](int) {
        ++draws;
        return 0;
    };
    const QueueWindow window = queueWindow(songs, songs, songs.first(), false, true, false, 7, lastFirst);
    EXPECT_GT(draws, 0);
    EXPECT_EQ(window.songs.size(), 500);
    QStringList ids;
    for (const LibrarySong& s : window.songs)
        ids.append(s.id);
    QStringList inOrder;
    for (int i = 0; i < 500; ++i)
        inOrder.append(songs.at(i).id);
    EXPECT_NE(ids, inOrder);
}

// The largest minutes leave every song in: 71,582,789 minutes in seconds is
// beyond an int, and must not come out as a limit of 44 s.
TEST(QueueWindow, HugeLongAudioMinutesKeepEverySong)
{
    QList<LibrarySong> songs = numbered(3);
    songs[0].duration = 30;
    songs[1].duration = 50 * 3600;
    const QueueWindow window = queueWindow(songs, songs, songs.at(0), true, false, true, 71582789, {});
    EXPECT_EQ(window.songs.size(), 3);
}
