/*
 * Checks how a lyric in two languages is cut into timed line pairs, how missing translations are
 * fetched and merged in under the same time tag, and how the text shown for a song is chosen and
 * shifted. The translateLyrics tests go through one helper that runs the task to its end against a
 * table of answers, a cache and a recording feedback, all owned by the test and inspected
 * afterwards. A second call with the same objects therefore shows what was remembered. The
 * expected texts also pin the tag format: rewritten tags carry three fraction digits, while text
 * handed back untouched keeps the tags it came with.
 */
#include "lyrics/TranslationLines.h"

#include "support/FakeTranslationFeedback.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace {

std::string str(const QString& text)
{
    return text.toStdString();
}

TEST(LatinLetterRatio, CountsLettersAmongNonBlankCharacters)
{
    EXPECT_DOUBLE_EQ(latinLetterRatio(u"a b"_s), 1.0);
    // Without the blank three characters remain, one of them a Latin letter: 1/3.
    EXPECT_DOUBLE_EQ(latinLetterRatio(u"你好 a"_s), 1.0 / 3.0);
    // Empty and blank texts have nothing to divide by; the ratio must be 0 there, not NaN.
    EXPECT_DOUBLE_EQ(latinLetterRatio(u""_s), 0.0);
    EXPECT_DOUBLE_EQ(latinLetterRatio(u" \t\n"_s), 0.0);
    // Neither the accented letter nor the digit counts as a Latin letter, though both are
    // non-blank.
    EXPECT_DOUBLE_EQ(latinLetterRatio(u"é1"_s), 0.0);
}

// One lyric and the whole text expected back. A result equal to the text, down to the digits of
// its tags, means that nothing was cut.
struct SeparateCase
{
    const char* name;
    QString text;
    QString result;
};

class SeparateTranslation : public testing::TestWithParam<SeparateCase>
{
};

TEST_P(SeparateTranslation, CutsLinesByTheMajorityVote)
{
    EXPECT_EQ(str(separateTranslation(GetParam().text, true)), str(GetParam().result)) << GetParam().name;
}

// In the bracket case the text before 【 and the text inside it become the pair and " world" is
// lost, while the line below is still cut although it starts with the other language. Lines that
// already share a time tag are kept as a pair and do not stop the cutting of the others.
INSTANTIATE_TEST_SUITE_P(Lyrics, SeparateTranslation,
    testing::Values(SeparateCase { "latin first", u"[00:01.00]Hello world 你好世界"_s,
                        u"[00:01.000]Hello world\n[00:01.000]你好世界"_s },
        // Chinese first wins the vote; the English-first line is left whole.
        SeparateCase { "other majority", u"[00:01.00]你好 hello\n[00:02.00]世界 world\n[00:03.00]Good 早上好"_s,
            u"[00:01.000]你好\n[00:01.000]hello\n[00:02.000]世界\n[00:02.000]world\n[00:03.000]Good 早上好"_s },
        SeparateCase { "one language only", u"[ti:x]\n[00:01.00]only words here\n[00:02.0]more words"_s,
            u"[ti:x]\n[00:01.00]only words here\n[00:02.0]more words"_s },
        SeparateCase { "bracket pair drops the rest", u"[00:02.00]你好【hello】 world\n[00:03.00]Hi 嗨"_s,
            u"[00:02.000]你好\n[00:02.000]hello\n[00:03.000]Hi\n[00:03.000]嗨"_s },
        SeparateCase { "two texts stay a pair", u"[00:01.00]Hello\n[00:01.00]你好\n[00:02.00]Good 好"_s,
            u"[00:01.000]Hello\n[00:01.000]你好\n[00:02.000]Good\n[00:02.000]好"_s },
        SeparateCase { "no timed line", u"no tags"_s, u"no tags"_s },
        // 】 before 【 is not a pair; the line is a candidate like any other.
        SeparateCase { "reversed brackets", u"[00:01.00]Hi 】你【\n[00:02.00]Yes 是"_s,
            u"[00:01.000]Hi\n[00:01.000]】你【\n[00:02.000]Yes\n[00:02.000]是"_s }));

// The Latin ratio of "ab" is 1 and that of "你" is 0, so the difference printed is 1.
TEST(TranslationLyrics, DebugTextShowsTheDifference)
{
    EXPECT_EQ(str(TranslationLyrics { u"ab"_s, u"你"_s }.debugText()),
        "TranslationLyrics{lyric: ab, translation: 你, diffRatio: 1}");
}

// Answers from a table; a text missing from it fails like a dead service.
class TableTranslator : public Translator
{
public:
    QHash<QString, QString> answers;
    QStringList asked;
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) override
    {
        // Noted before the lookup, so a request that fails counts as asked too; the retry check
        // further down depends on it.
        asked.append(text);
        lastTarget = target;
        // Tests for the entry and not for an empty value, because an empty translation is a valid
        // answer that one test puts in the table.
        if (!answers.contains(text))
            throw TranslationFailure(u"no translation"_s);
        co_return TranslationResult { answers.value(text) };
    }
    // Starts as zhCn while the helper below asks for enUs, so finding enUs here proves that the
    // target was handed on.
    TargetLanguage lastTarget = TargetLanguage::zhCn;
};

using Feedback = FakeTranslationFeedback;

// Runs one translation into enUs to its end. The result is empty when no line could be translated.
std::optional<QString> translate(
    const QString& text, TableTranslator& translator, TranslationCache& cache, Feedback& feedback)
{
    return runTask(translateLyrics(text, TargetLanguage::enUs, translator, cache, feedback, true));
}

// Six lines under five time tags: 你好 comes twice, the fourth tag already holds a pair, 同 is
// answered with itself and 空 with an empty text. Only three texts may reach the translator.
TEST(TranslateLyrics, AsksEachNewLineOnceAndCachesWhatDiffers)
{
    TableTranslator translator;
    translator.answers = { { u"你好"_s, u"Hello"_s }, { u"同"_s, u"同"_s }, { u"空"_s, u""_s } };
    TranslationCache cache;
    Feedback feedback;
    const QString text = u"[00:01.00]你好\n[00:02.00]你好\n[00:03.00]同\n[00:04.00]A\n[00:04.00]甲\n[00:05.00]空"_s;

    const std::optional<QString> result = translate(text, translator, cache, feedback);

    ASSERT_TRUE(result);
    EXPECT_EQ(str(*result),
        "[00:01.000]你好\n[00:01.000]Hello\n[00:02.000]你好\n[00:02.000]Hello\n[00:03.000]同\n"
        "[00:04.000]A\n[00:04.000]甲\n[00:05.000]空\n[00:05.000]");
    EXPECT_THAT(translator.asked, ElementsAre(u"你好"_s, u"同"_s, u"空"_s));
    EXPECT_EQ(translator.lastTarget, TargetLanguage::enUs);
    EXPECT_EQ(cache.value(u"你好"_s), u"Hello"_s);
    // An answer equal to its source adds no line and is not cached. An empty answer is cached and
    // adds a line with a bare tag.
    EXPECT_FALSE(cache.contains(u"同"_s));
    EXPECT_TRUE(cache.contains(u"空"_s));
    // Progress is reported just for the tags whose text is really asked: the first (1/5 = 0.2),
    // the third (3/5 = 0.6) and the fifth (5/5 = 1). The second repeats a known text and the
    // fourth has its pair.
    EXPECT_THAT(feedback.loading, ElementsAre(u"1/5@0.2"_s, u"3/5@0.6"_s, u"5/5@1"_s));
    EXPECT_EQ(feedback.hidden, 1);
    EXPECT_TRUE(feedback.failures.isEmpty());

    // Everything asked before is answered from the cache, without a toast.
    translator.asked.clear();
    // A new feedback sets the counts back to zero, while the cache is kept on purpose.
    feedback = {};
    const std::optional<QString> again = translate(u"[00:01.00]你好\n[00:02.00]空"_s, translator, cache, feedback);
    EXPECT_EQ(str(again.value_or(u"<none>"_s)), "[00:01.000]你好\n[00:01.000]Hello\n[00:02.000]空\n[00:02.000]");
    EXPECT_TRUE(translator.asked.isEmpty());
    EXPECT_TRUE(feedback.loading.isEmpty());
    EXPECT_EQ(feedback.hidden, 0);
}

// One translated line is enough for a result: 坏 stays alone under its tag, 好 gets its second line,
// and no failure is shown.
TEST(TranslateLyrics, AFailedLineStaysUntranslatedAndUncached)
{
    TableTranslator translator;
    translator.answers = { { u"好"_s, u"Good"_s } };
    TranslationCache cache;
    Feedback feedback;

    const std::optional<QString> result = translate(u"[00:01.00]坏\n[00:02.00]好"_s, translator, cache, feedback);

    EXPECT_EQ(str(result.value_or(u"<none>"_s)), "[00:01.000]坏\n[00:02.000]好\n[00:02.000]Good");
    EXPECT_FALSE(cache.contains(u"坏"_s));
    EXPECT_TRUE(feedback.failures.isEmpty());
}

TEST(TranslateLyrics, WhenNoLineIsTranslatedTheLyricKeepsNoTranslation)
{
    TableTranslator translator; // a wrong key: every answer lacks a translation
    TranslationCache cache;
    Feedback feedback;

    const std::optional<QString> result = translate(u"[00:01.00]一\n[00:02.00]二"_s, translator, cache, feedback);

    // No value at all, rather than the unchanged lyric, tells the caller that nothing was
    // translated.
    EXPECT_FALSE(result);
    EXPECT_TRUE(cache.isEmpty());
    // Two lines fail, yet the message appears once for the whole lyric.
    EXPECT_THAT(feedback.failures, ElementsAre(u"Translation failed"_s));
    EXPECT_EQ(feedback.hidden, 1);
    // The next try asks again.
    translate(u"[00:01.00]一"_s, translator, cache, feedback);
    // The list was not cleared in between, so 一 counts once for each call; a cached failure would
    // have left it at 1.
    EXPECT_EQ(translator.asked.count(u"一"_s), 2);
}

TEST(LyricsInfoText, AppliesTheSwitchesInOrder)
{
    LibrarySong song;
    song.lyric = u"[00:02.00]own"_s;
    EXPECT_EQ(str(lyricsInfoText(song, {})), "[00:02.00]own");

    // Once local song data with saved lyrics exists, that text is used in place of the song's own
    // lyric.
    song.localSongInfo = LocalSongInfo();
    song.localSongInfo->id = u"row"_s;
    song.localSongInfo->savedLyrics = u"[00:02.00]Hi 嗨"_s;
    song.localSongInfo->lyricOffset = 1000;
    EXPECT_EQ(str(lyricsInfoText(song, {})), "[00:02.00]Hi 嗨");
    // The third switch applies the offset, in milliseconds: 2.000 s less 1000 ms gives 1.000 s, so
    // a positive offset makes lines come earlier. The fourth switch also cuts the two languages
    // apart.
    EXPECT_EQ(str(lyricsInfoText(song, { false, {}, true, false })), "[00:01.000]Hi 嗨");
    EXPECT_EQ(str(lyricsInfoText(song, { false, {}, true, true })), "[00:01.000]Hi\n[00:01.000]嗨");
    // With the first switch on, the given translated text replaces the saved one and is shifted as
    // well, from 5.000 s to 4.000 s.
    EXPECT_EQ(
        str(lyricsInfoText(song, { true, u"[00:05.00]x\n[00:05.00]y"_s, true, false })), "[00:04.000]x\n[00:04.000]y");
    // A blank translated text counts as none, so the saved lyrics come back, here unshifted.
    EXPECT_EQ(str(lyricsInfoText(song, { true, u"  "_s, false, false })), "[00:02.00]Hi 嗨");
}

} // namespace
