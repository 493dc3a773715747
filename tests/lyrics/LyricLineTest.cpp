/*
 * Follows a playing song's lyric from positions to what listeners are shown. The lyric text is
 * built into a model of lines with start and end times, the tracker looks up each reported
 * position in it and signals only when the shown line changes, and the media item takes its texts
 * from that line. The tracker tests change the fake song or its offset between positions, so the
 * order of steps matters: each expectation depends on the line announced before it. The model
 * lookup, the ending text and the media item are also checked directly, without a tracker.
 */
#include "lyrics/LyricLine.h"
#include "playback/AudioInfo.h"
#include "playback/CurrentLyricLine.h"
#include "playback/MediaSessionHandler.h"
#include "support/FakeLyricTrackerSongs.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <variant>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString threeLines = u"[00:01.000]a\n[00:02.000]b\n[00:03.000]c"_s;

// What one position made the tracker announce: nothing, no line (the empty
// line), or a line with these texts.
struct Seen
{
    bool announced = false;
    // Stays at -1 for the empty line; together with announced this separates "no signal" from "a
    // signal that there is no line".
    int index = -1;
    QString previous;
    QString current;
    QString next;
};

Seen nothing()
{
    return {};
}

Seen noLine()
{
    Seen seen;
    seen.announced = true;
    return seen;
}

// An empty string stands for a missing text, because the script test compares through value_or.
Seen line(int index, QString previous, QString current, QString next)
{
    return { true, index, std::move(previous), std::move(current), std::move(next) };
}

struct Step
{
    qint64 positionMs;
    Seen seen;
    // Applied before the position: a new offset of the song.
    std::optional<int> offsetMs = std::nullopt;
};

struct ScriptCase
{
    const char* name;
    QString lyric;
    QList<Step> steps;
    LyricLineSettings settings = {};
    QString translation = {};
};

// GoogleTest finds this overload by argument lookup and prints the script's name in place of the
// raw bytes of the struct.
void PrintTo(const ScriptCase& script, std::ostream* os)
{
    *os << script.name;
}

// The settings the tracker reads the lyric bar's switches from.
void writeLyricLineSettings(AppSettings& settings, const LyricLineSettings& line)
{
    // The four switches live in four different settings groups, so a new field of
    // LyricLineSettings needs its own line here to have any effect in the scripts.
    settings.lyricsSettings.ignoreShortLyrics = line.ignoreShortLyrics;
    settings.gestureSettings.preferTranslationLyricBar = line.preferTranslationLyricBar;
    settings.customContentSettings.lyricEndingTips = line.lyricEndingTips;
    settings.themeSettings.ignoreEmptyLine = line.ignoreEmptyLine;
}

class LyricLineScript : public testing::TestWithParam<ScriptCase>
{
};

// The tracker over a song whose offset the script may change, announcing
// through the real object's signal.
TEST_P(LyricLineScript, AnnouncesOneLinePerChangeOfLine)
{
    const ScriptCase& script = GetParam();
    FakeLyricTrackerSongs songs;
    songs.song = LyricLineSong { u"song"_s, script.lyric, script.translation, 0 };
    TestSettings prefs;
    writeLyricLineSettings(prefs.settings, script.settings);
    // The songs and the settings are declared earlier and so outlive the tracker that reads them.
    CurrentLyricLineTracker tracker(LyricTrackerContext { songs, &prefs.settings });
    int announced = 0;
    QObject::connect(&tracker, &CurrentLyricLineTracker::lyricLineChanged, [&announced] { ++announced; });

    for (const Step& step : script.steps) {
        // Changed on the song itself without telling the tracker, which has to notice the new
        // offset at its next position.
        if (step.offsetMs)
            songs.song->lyricOffsetMs = *step.offsetMs;
        const int before = announced;
        tracker.trackLyricLine(PositionInfo { std::chrono::milliseconds(step.positionMs) });
        const std::string at = std::string(script.name) + " at " + std::to_string(step.positionMs);
        // Comparing the difference with exactly 0 or 1 also catches a change that is announced
        // twice.
        ASSERT_EQ(announced - before, step.seen.announced ? 1 : 0) << at;
        if (!step.seen.announced)
            continue;
        if (step.seen.index < 0) {
            EXPECT_FALSE(tracker.hasLine()) << at;
            continue;
        }
        // Has to stop the test on failure, because the line is dereferenced next.
        ASSERT_TRUE(tracker.hasLine()) << at;
        const LyricLine& shown = *tracker.line();
        EXPECT_EQ(shown.index, step.seen.index) << at;
        EXPECT_EQ(shown.songId, u"song"_s) << at;
        // Treats a missing and an empty text alike; the test with two songs checks for a truly
        // missing earlier line.
        EXPECT_EQ(shown.previous.value_or(QString()), step.seen.previous) << at;
        EXPECT_EQ(shown.current.value_or(QString()), step.seen.current) << at;
        EXPECT_EQ(shown.next.value_or(QString()), step.seen.next) << at;
    }
    // However many positions came, the lyric was read once.
    EXPECT_LE(tracker.rule().cache().builds(), 1) << script.name;
}

INSTANTIATE_TEST_SUITE_P(Positions, LyricLineScript,
    testing::Values(
        ScriptCase { "seeking back and forth", threeLines,
            { { 0, nothing() }, { 500, line(0, {}, u"a"_s, u"b"_s) }, { 1000, nothing() }, { 1900, nothing() },
                { 2500, line(1, u"a"_s, u"b"_s, u"c"_s) }, { 2600, nothing() },
                // Back to the first line: its earlier-line text stays what it was.
                { 1200, line(0, u"a"_s, u"a"_s, u"b"_s) }, { 9000, line(2, u"b"_s, u"c"_s, u"(End)"_s) },
                { 9500, nothing() }, { 0, noLine() }, { 0, nothing() }, { 1500, line(0, {}, u"a"_s, u"b"_s) } } },
        ScriptCase { "offset changes", threeLines,
            { { 1600, line(0, {}, u"a"_s, u"b"_s) }, { 1600, line(1, u"a"_s, u"b"_s, u"c"_s), 500 },
                { 1700, nothing() }, { 1700, line(0, u"a"_s, u"a"_s, u"b"_s), -1000 },
                // An offset far below the start keeps the first line.
                { 1800, nothing(), -5000 } } },
        ScriptCase { "lines with equal times", u"[00:01.000]x\n[00:01.000]y\n[00:01.000]z\n[00:02.000]w"_s,
            { { 1500, line(2, u"y"_s, u"z"_s, u"w"_s) }, { 2500, line(3, u"z"_s, u"w"_s, u"(End)"_s) } } },
        ScriptCase { "a song without timed lines", u"only words\nwithout any time"_s,
            { { 0, nothing() }, { 500, nothing() }, { 5000, nothing() } } },
        ScriptCase { "a blank line keeps the text before it", u"[00:01.000]a\n[00:02.000]\n[00:03.000]c"_s,
            { { 1500, line(0, {}, u"a"_s, u"c"_s) }, { 2500, line(1, u"a"_s, u"a"_s, u"c"_s) } },
            LyricLineSettings { false, false, std::nullopt, false } },
        ScriptCase { "short lyrics are ignored once, not on every position", threeLines,
            { { 500, noLine() }, { 1500, nothing() }, { 2500, nothing() } },
            LyricLineSettings { true, false, std::nullopt, true } },
        ScriptCase { "the translation as the second line", threeLines,
            { { 1500, line(0, {}, u"a"_s, u"A"_s) }, { 2500, line(1, u"a"_s, u"b"_s, u"c"_s) } },
            LyricLineSettings { false, true, std::nullopt, true }, u"[00:01.000]A"_s },
        ScriptCase { "the ending tips without a next song", threeLines,
            { { 3500, line(2, u"b"_s, u"c"_s, u"(Next: 无 - 无)"_s) } },
            LyricLineSettings { false, false, u"Next: {nTitle} - {nArtist}"_s, true } }),
    [](const testing::TestParamInfo<ScriptCase>& info) {
        std::string name = info.param.name;
        // Test names may not contain spaces or punctuation, so each such character becomes an
        // underscore. Script names must still differ after that. The cast is needed because
        // isalnum is undefined for negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(LyricLineTracker, EachSongStartsFreshAndTheEndingNamesTheNextSong)
{
    FakeLyricTrackerSongs songs;
    // Refers to the song inside the fake, so assigning to it switches the current song under the
    // running tracker.
    std::optional<LyricLineSong>& song = songs.song;
    song = LyricLineSong { u"one"_s, threeLines, {}, 0 };
    // The missing album must appear as 无 in the ending text.
    songs.next = NextSongTexts { u"A"_s, u"B"_s, std::nullopt };
    TestSettings prefs;
    writeLyricLineSettings(
        prefs.settings, LyricLineSettings { false, false, u"Next: {nTitle} - {nArtist} ({nAlbum})"_s, true });
    CurrentLyricLineTracker tracker(LyricTrackerContext { songs, &prefs.settings });

    tracker.trackLyricLine(PositionInfo { 3500ms });
    ASSERT_TRUE(tracker.hasLine());
    EXPECT_EQ(tracker.line()->next, u"(Next: A - B (无))"_s);

    // The next song passes through 0 ms: its first line has no earlier line.
    song = LyricLineSong { u"two"_s, u"[00:00.500]first\n[00:04.000]second"_s, {}, 0 };
    tracker.trackLyricLine(PositionInfo { 0ms });
    EXPECT_FALSE(tracker.hasLine());
    // 100 ms is before the first start at 500, yet the first line is already shown, and nothing of
    // song "one" may remain in it.
    tracker.trackLyricLine(PositionInfo { 100ms });
    ASSERT_TRUE(tracker.hasLine());
    EXPECT_EQ(tracker.line()->songId, u"two"_s);
    EXPECT_EQ(tracker.line()->current, u"first"_s);
    EXPECT_EQ(tracker.line()->previous, std::nullopt);

    // No current song: no line, announced once.
    song.reset();
    int announced = 0;
    // Connected only now, so the signals of the two earlier songs are not counted.
    QObject::connect(&tracker, &CurrentLyricLineTracker::lyricLineChanged, [&announced] { ++announced; });
    for (int i = 0; i < 10; ++i)
        tracker.trackLyricLine(PositionInfo { std::chrono::milliseconds(1000 + i * 100) });
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(tracker.line().has_value());
}

TEST(LyricLineTracker, TheEndingNamesAnUntaggedNextSongsFieldsAsNone)
{
    AudioInfo next;
    next.title = u"Next title"_s;
    // An artist made only of spaces counts as missing, just like the album that was never set.
    next.artist = u"  "_s;
    EXPECT_EQ(
        lyricEndingText(u"{nTitle} / {nArtist} / {nAlbum}"_s, nextSongTextsOf(next)), u"(Next title / 无 / 无)"_s);
}

TEST(LyricLineModel, LookupFollowsStartsAndTheLastLineHoldsPastItsEnd)
{
    const LyricLineModel model = LyricLineModel::build(threeLines, u"[00:02.000]B"_s, true);
    ASSERT_EQ(model.size(), 3);
    EXPECT_EQ(model.lines().at(1).translation, u"B"_s);
    // A line ends where the next one starts, and that instant belongs to the next line: 1999 gives
    // index 0, 2000 gives index 1.
    EXPECT_EQ(model.lines().at(0).endMs, 2000);
    const std::pair<qint64, int> lookups[] = { { -10, 0 }, { 0, 0 }, { 999, 0 }, { 1000, 0 }, { 1999, 0 }, { 2000, 1 },
        { 2999, 1 }, { 3000, 2 }, { 600000, 2 } };
    for (const auto& [position, index] : lookups)
        EXPECT_EQ(model.currentIndex(position), index) << position;
    // A model without lines also answers 0, so an index is no proof that a line exists; check the
    // size before using it.
    EXPECT_EQ(LyricLineModel::build(u"no tags"_s, {}, true).currentIndex(5000), 0);
}

struct MediaCase
{
    bool lockLyric;
    bool statusBarLyric;
    std::optional<QString> current;
    QString title;
    QString artist;
    // An invalid QVariant means that the key is there but carries no lyric.
    QVariant lyricKey;
};

TEST(LyricMediaItem, LockScreenAndStatusBarLyricFollowTheirSwitches)
{
    AudioInfo song;
    song.title = u"晴天"_s;
    song.artist = u"周杰伦"_s;
    MediaItem item;
    item.title = song.title;
    item.artist = song.artist;
    // The lock screen switch puts the lyric in the title and moves "title - artist" into the
    // artist field. The status bar switch fills the extra key instead. With no current line the
    // title and artist stay as they were, and the key falls back to the song text.
    const QList<MediaCase> cases {
        { false, false, u"故事的小黄花"_s, u"晴天"_s, u"周杰伦"_s, QVariant() },
        { true, false, u"故事的小黄花"_s, u"故事的小黄花"_s, u"晴天 - 周杰伦"_s, QVariant() },
        { true, true, std::nullopt, u"晴天"_s, u"周杰伦"_s, QVariant(u"晴天 - 周杰伦"_s) },
        { false, true, u"故事的小黄花"_s, u"晴天"_s, u"周杰伦"_s, QVariant(u"故事的小黄花"_s) },
    };
    for (const MediaCase& c : cases) {
        std::optional<LyricLine> line;
        if (c.current)
            line = LyricLine { 0, u"id"_s, std::nullopt, c.current, std::nullopt, std::nullopt };
        const MediaItem shown = lyricMediaItem(item, song, line, LyricMediaSettings { c.lockLyric, c.statusBarLyric });
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.artist, c.artist);
        // Checked separately because value() returns an invalid QVariant for an absent key too, so
        // the comparison below could not notice that the key is missing.
        ASSERT_TRUE(shown.extras.contains(u"current_lyrics"_s));
        EXPECT_EQ(shown.extras.value(u"current_lyrics"_s), c.lyricKey);
    }
}

} // namespace
