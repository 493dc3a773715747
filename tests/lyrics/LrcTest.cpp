/*
 * Pins down how LRC text is read, written, split and shifted. Parsing groups texts by their time
 * in milliseconds, formatting turns a time back into a tag, splitting separates a translation from
 * the main lyric, and shifting rewrites the tags inside the text. Most rules are rows of parameter
 * tables, so a new edge case is usually one more row. Splitting and shifting are compared as
 * finished text, which also fixes the three-digit form of the tags they write.
 */
#include "model/Lrc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::Pair;

namespace {

// A std::string lets a failing comparison print readable text, including the Chinese lines.
std::string str(const QString& text)
{
    return text.toStdString();
}

struct TimesCase
{
    QString text;
    bool ignoreEmptyLine;
    // A list and not a map, because the order in which times are first met is compared as well.
    // The inner list holds the texts that share one time.
    QList<std::pair<qint64, QStringList>> timed;
    QStringList untimed;
};

class ParseLrc : public testing::TestWithParam<TimesCase>
{
};

TEST_P(ParseLrc, ReadsTimesAsDecimalFractionsAndKeepsFirstMetOrder)
{
    const ParsedLrc parsed = parseLrc(GetParam().text, GetParam().ignoreEmptyLine);
    EXPECT_EQ(parsed.textsByTime, GetParam().timed) << str(GetParam().text);
    EXPECT_EQ(parsed.untimedLines, GetParam().untimed) << str(GetParam().text);
}

// A colon may also lead the fraction: 12:07 gives 12070. Extra digits are cut, not rounded, so
// 12.3456 gives 12345. A tag without a fraction counts only if its line has no tag with one, which
// is why [00:12][00:13.50] yields just 13500. With ignoreEmptyLine off, an empty timed line
// becomes a single space and a bare [ti:Song] is kept; with it on, both are dropped.
INSTANTIATE_TEST_SUITE_P(Lines, ParseLrc,
    testing::Values(TimesCase { u""_s, true, {}, {} }, TimesCase { u"plain words only\nmore"_s, true, {}, {} },
        // Two digits are hundredths, one digit tenths, three milliseconds.
        TimesCase { u"[00:12.34]a\n[00:12.5]b\n[00:12.500]c\n[00:12:07]d"_s, true,
            { { 12340, { u"a"_s } }, { 12500, { u"b"_s, u"c"_s } }, { 12070, { u"d"_s } } }, {} },
        TimesCase { u"[00:12.3456]sub-millisecond digits"_s, true, { { 12345, { u"sub-millisecond digits"_s } } }, {} },
        TimesCase { u"[00:01.00][00:05.00]Hello"_s, true, { { 1000, { u"Hello"_s } }, { 5000, { u"Hello"_s } } }, {} },
        TimesCase { u"[00:12][00:13.50]x"_s, true, { { 13500, { u"x"_s } } }, {} },
        TimesCase { u"[00:12]plain tag"_s, true, { { 12000, { u"plain tag"_s } } }, {} },
        // Hours keep counting minutes.
        TimesCase { u"[61:02.050]late"_s, true, { { 3662050, { u"late"_s } } }, {} },
        TimesCase { u"[ti:Song]\n[ar:Singer] x"_s, true, {}, { u"[ar:Singer] x"_s } },
        TimesCase { u"[ti:Song]\n[00:03.00]\n[00:04.00]  \r"_s, false, { { 3000, { u" "_s } }, { 4000, { u" "_s } } },
            { u"[ti:Song]"_s } },
        TimesCase { u"[00:03.00]\n[00:04.00]kept\r"_s, true, { { 4000, { u"kept"_s } } }, {} },
        TimesCase {
            u"[00:20.00]late\n[00:10.00]early"_s, true, { { 20000, { u"late"_s } }, { 10000, { u"early"_s } } }, {} },
        // A time too long for any lyric is no time tag: the line is metadata.
        TimesCase { u"[99999999999999999999:00.00]huge"_s, true, {}, { u"[99999999999999999999:00.00]huge"_s } },
        TimesCase { u"[no bracket end"_s, true, {}, { u"[no bracket end"_s } }));

TEST(FormatLrcTime, WritesMinutesSecondsAndThreeDigitMilliseconds)
{
    // Minutes are never carried into hours, so 3661000 ms is 61:01.000, and they widen past two
    // digits when needed. Negative times are written as zero.
    const QList<std::pair<qint64, QString>> cases {
        { 62050, u"01:02.050"_s },
        { 5, u"00:00.005"_s },
        { 0, u"00:00.000"_s },
        { 3661000, u"61:01.000"_s },
        { -40, u"00:00.000"_s },
        { 600000000, u"10000:00.000"_s },
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatLrcTime(ms), text) << ms;
    EXPECT_EQ(lrcTimeTag(62050), u"[01:02.050]"_s);
}

TEST(FormatLrcTime, WrittenTagsReadBackToTheSameTime)
{
    for (const qint64 ms : { 0LL, 1LL, 10LL, 99LL, 120LL, 12340LL, 59999LL, 3723004LL }) {
        // The "x" is needed because a tag without text would be dropped when empty lines are
        // ignored. 3723004 ms covers minutes above 59: it is written as 62:03.004.
        const ParsedLrc parsed = parseLrc(lrcTimeTag(ms) + u"x"_s, true);
        // Must stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ(parsed.textsByTime.size(), 1);
        EXPECT_EQ(parsed.textsByTime.first().first, ms);
    }
}

struct SplitCase
{
    QString text;
    bool ignoreEmptyLine;
    QString main;
    QString translation;
};

class SplitTranslation : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTranslation, GivesMainAndTranslationInWrittenForm)
{
    const SplitLyric split = splitLrcTranslation(GetParam().text, GetParam().ignoreEmptyLine);
    EXPECT_EQ(str(split.main), str(GetParam().main));
    EXPECT_EQ(str(split.translation), str(GetParam().translation));
}

// Two texts at one time are main and translation, but three all stay in the main lyric. A 【】 part
// is split off only when it closes the line, so a trailing "!" keeps it in place. Timed output is
// sorted by time and its tags are rewritten with three digits, while text without tags comes back
// as it was.
INSTANTIATE_TEST_SUITE_P(Lyrics, SplitTranslation,
    testing::Values(SplitCase { u""_s, true, u""_s, u""_s },
        SplitCase { u"just words\nno tags"_s, true, u"just words\nno tags"_s, u""_s },
        SplitCase { u"[00:10.00]Hello\n[00:10.00]你好"_s, true, u"[00:10.000]Hello"_s, u"[00:10.000]你好"_s },
        SplitCase {
            u"[00:10.00]a\n[00:10.00]b\n[00:10.00]c"_s, true, u"[00:10.000]a\n[00:10.000]b\n[00:10.000]c"_s, u""_s },
        SplitCase { u"[00:10.00]你好【hello】"_s, true, u"[00:10.000]你好"_s, u"[00:10.000]hello"_s },
        SplitCase { u"[00:10.00]你好【hello】!"_s, true, u"[00:10.000]你好【hello】!"_s, u""_s },
        SplitCase { u"[00:10.00]】odd【"_s, true, u"[00:10.000]】odd【"_s, u""_s },
        SplitCase { u"[00:20.00]second\n[00:10.00]first"_s, true, u"[00:10.000]first\n[00:20.000]second"_s, u""_s },
        SplitCase { u"[ti:Song]\n[00:01.5]x"_s, false, u"[ti:Song]\n[00:01.500]x"_s, u""_s },
        SplitCase { u"[ti:Song]\n[00:01.5]x"_s, true, u"[00:01.500]x"_s, u""_s }));

struct ShiftCase
{
    QString text;
    // In milliseconds; a positive offset makes lines earlier, so 1500 with an offset of 1000
    // becomes 500.
    qint64 offset;
    QString shifted;
};

class ShiftTags : public testing::TestWithParam<ShiftCase>
{
};

TEST_P(ShiftTags, MovesFractionTagsAndKeepsTheRest)
{
    EXPECT_EQ(str(shiftLrcTags(GetParam().text, GetParam().offset)), str(GetParam().shifted));
}

// Times that would fall below zero are held at the start: 100 and 200 shifted by 1000 become 0 and
// 1 ms, so the two lines stay apart. Tags without a fraction are left alone, even beside one that
// moves. An offset of zero returns the text untouched, with its two-digit fractions, and line
// endings are preserved.
INSTANTIATE_TEST_SUITE_P(Offsets, ShiftTags,
    testing::Values(ShiftCase { u"[00:00.100]a\n[00:00.200]b\n[00:01.500]c"_s, 1000,
                        u"[00:00.000]a\n[00:00.001]b\n[00:00.500]c"_s },
        ShiftCase { u"[00:01.50]a"_s, -500, u"[00:02.000]a"_s },
        ShiftCase { u"[00:12]a\n[00:13]b"_s, 1000, u"[00:12]a\n[00:13]b"_s },
        ShiftCase { u"[00:12.00]a\n[00:13.00]b"_s, 0, u"[00:12.00]a\n[00:13.00]b"_s },
        ShiftCase { u"[ti:x]\n[00:12][00:14:00]keep\r\n"_s, 2000, u"[ti:x]\n[00:12][00:12.000]keep\r\n"_s },
        ShiftCase { u"[00:05.00]later\n[00:01.00]earlier"_s, 3000, u"[00:02.000]later\n[00:00.000]earlier"_s }));

} // namespace
