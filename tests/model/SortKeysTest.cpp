#include "model/SortKeys.h"
#include "core/Pinyin.h"
#include "model/Album.h"
#include "model/Artist.h"
#include "model/Song.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

struct KeyCase
{
    QString text;
    QString key;
};

void PrintTo(const KeyCase& value, std::ostream* out)
{
    *out << value.text.toStdString();
}

class TitleSortKey : public testing::TestWithParam<KeyCase>
{
};

TEST_P(TitleSortKey, PadsDigitRunsAndTakesPinyinInitials)
{
    EXPECT_EQ(titleSortKey(GetParam().text), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleSortKey,
    testing::Values(KeyCase { u"Track 7"_s, u"track 0000000007"_s }, KeyCase { u"Track 10"_s, u"track 0000000010"_s },
        KeyCase { u"Plain Title"_s, u"plain title"_s }, KeyCase { u""_s, u""_s },
        // A run of 10 or more digits is kept as it is.
        KeyCase { u"id 123456789012"_s, u"id 123456789012"_s }, KeyCase { u"0123456789"_s, u"0123456789"_s },
        KeyCase { u"1-2"_s, u"0000000001-0000000002"_s }, KeyCase { u"晴天"_s, u"qt"_s },
        KeyCase { u"七里香"_s, u"qlx"_s },
        // Digits inside a Chinese title are padded and stay in place.
        KeyCase { u"第2首歌"_s, u"d0000000002sg"_s }, KeyCase { u"Love 告白气球 Remix"_s, u"love gbqq remix"_s },
        KeyCase { u"〇号"_s, u"lh"_s },
        // Characters outside the table keep themselves; other scripts lower-case.
        KeyCase { u"ねこ Cat"_s, u"ねこ cat"_s }, KeyCase { u"ÉCOLE Ω"_s, u"école ω"_s },
        KeyCase { u"😀 Smile"_s, u"😀 smile"_s }));

// A run of Chinese characters takes the readings of the phrases it holds, the
// longest first; a character outside any phrase takes its own reading.
INSTANTIATE_TEST_SUITE_P(Phrases, TitleSortKey,
    testing::Values(KeyCase { u"重庆"_s, u"cq"_s }, KeyCase { u"银行"_s, u"yh"_s }, KeyCase { u"音乐"_s, u"yy"_s },
        KeyCase { u"长大"_s, u"zd"_s }, KeyCase { u"长城"_s, u"cc"_s }, KeyCase { u"朝代"_s, u"cd"_s },
        KeyCase { u"重庆银行"_s, u"cqyh"_s }, KeyCase { u"流行音乐"_s, u"lxyy"_s }, KeyCase { u"时间长"_s, u"sjc"_s },
        KeyCase { u"我的音乐"_s, u"wdyy"_s },
        // Phrases stop at any other character, digits included.
        KeyCase { u"Love 长城 Remix"_s, u"love cc remix"_s }, KeyCase { u"重庆Mix 2"_s, u"cqmix 0000000002"_s },
        KeyCase { u"第2首音乐"_s, u"d0000000002syy"_s }, KeyCase { u"银 行"_s, u"y x"_s },
        KeyCase { u"音乐1重新"_s, u"yy0000000001cx"_s }));

class NameSortKey : public testing::TestWithParam<KeyCase>
{
};

TEST_P(NameSortKey, TakesPinyinInitialsWithoutPadding)
{
    EXPECT_EQ(nameSortKey(GetParam().text), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Names, NameSortKey,
    testing::Values(KeyCase { u"周杰伦"_s, u"zjl"_s }, KeyCase { u"Album 2"_s, u"album 2"_s },
        KeyCase { u"五月天 Mayday"_s, u"wyt mayday"_s }, KeyCase { u""_s, u""_s }, KeyCase { u"重庆乐队"_s, u"cqyd"_s },
        KeyCase { u"Live 音乐会"_s, u"live yyh"_s }));

TEST(SortKeys, DigitPaddingOrdersTracksByNumber)
{
    std::vector<QString> titles { u"Track 10"_s, u"Track 2"_s, u"Track 1"_s, u"Track 100"_s };
    std::sort(titles.begin(), titles.end(),
        [](const QString& a, const QString& b) { return titleSortKey(a) < titleSortKey(b); });
    EXPECT_EQ(titles, (std::vector<QString> { u"Track 1"_s, u"Track 2"_s, u"Track 10"_s, u"Track 100"_s }));
}

TEST(SortKeys, SongAndAlbumKeysComeFromTheirTexts)
{
    Song song;
    song.title = u"第10话"_s;
    song.artists = { u"周杰伦"_s, u"Lara"_s };
    song.album = u"Vol 3"_s;
    songSortKeys(song);
    EXPECT_EQ(song.titleAlpha, u"d0000000010h"_s);
    EXPECT_EQ(song.artistAlpha, u"zjllara"_s);
    EXPECT_EQ(song.albumAlpha, u"vol 3"_s);

    Song empty;
    songSortKeys(empty);
    EXPECT_EQ(empty.artistAlpha, u""_s);
    EXPECT_EQ(empty.titleAlpha, u""_s);

    Album album;
    album.title = u"Track 2"_s;
    album.artists = { u"王菲"_s };
    albumSortKeys(album);
    EXPECT_EQ(album.titleAlpha, u"track 2"_s);
    EXPECT_EQ(album.artistAlpha, u"wf"_s);

    // Each name is read on its own, as in the stored rows, which join the names
    // with "/": no phrase spans two names.
    EXPECT_EQ(namesSortKey({ u"银行"_s, u"音"_s, u"乐"_s }), u"yhyl"_s);
}

TEST(SortKeys, IndexLetterIsTheUpperCaseInitialOrHash)
{
    const std::vector<KeyCase> cases {
        { u"abba"_s, u"A"_s },
        { u"Zed"_s, u"Z"_s },
        { u"周杰伦"_s, u"Z"_s },
        { u"7 Seconds"_s, u"#"_s },
        { u"Éric"_s, u"#"_s },
        { u"   "_s, u"#"_s },
        { u""_s, u"#"_s },
        { u"(Live)"_s, u"#"_s },
        { u"〇"_s, u"L"_s },
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(artistIndexType(c.text), c.key) << c.text.toStdString();
}

TEST(Pinyin, TableCoversTheWholeRangeWithLetters)
{
    int withoutLetter = 0;
    for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
        const char16_t initial = pinyinInitial(c);
        if (initial < u'a' || initial > u'z')
            ++withoutLetter;
    }
    // A few rare characters have no reading in the transliteration rules; they keep
    // themselves, which is harmless for sorting.
    EXPECT_LT(withoutLetter, 100);
    EXPECT_EQ(pinyinInitial(u'A'), u'A');
    EXPECT_EQ(pinyinInitial(0x9FA6), char16_t(0x9FA6));
    EXPECT_EQ(pinyinInitials(u"中文 ok"), u"zw ok"_s);
    EXPECT_EQ(pinyinInitials(u"重庆的Mac"), u"cqdMac"_s);
    // A single character keeps its own reading; phrases apply to runs.
    EXPECT_EQ(pinyinInitial(u'重'), u'z');
}

TEST(Pinyin, FirstUseFromManyThreadsBuildsOneTable)
{
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<QString> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back(QThread::create([&results, i] { results[i] = pinyinInitials(u"汉字"); }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    for (const QString& result : results)
        EXPECT_EQ(result, u"hz"_s);
}
