/*
 * Builds small FLAC and Ogg files in memory and checks the VorbisMetadata read from them. The
 * helpers wrap raw comments in the blocks or pages a player would meet, parseBytes runs
 * FlacTagParser or OggTagParser over the bytes, and each test compares the resulting fields. The
 * rules for keys, bad comments and dates are checked through FLAC, two damaged lists go straight
 * to readFlacComments, and the Ogg tests cover pages, packets and the estimated duration.
 */
#include "TagBytes.h"

#include "tags/FlacReader.h"
#include "tags/OggReader.h"

#include <QDate>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tagbytes;
using namespace std::chrono_literals;

namespace {

// The comment block is marked as last only when nothing follows it, so a caller that passes after
// decides with its own blocks where the walk ends. Blocks in before must not be marked last, since
// the comments come behind them.
QByteArray flacFile(const QList<QByteArray>& comments, const QByteArray& before = {}, const QByteArray& after = {})
{
    QByteArray out = "fLaC" + flacBlock(0, flacStreamInfo(44100, 16, 441000), false) + before;
    out += flacBlock(4, commentList(comments), after.isEmpty());
    return out + after;
}

VorbisMetadata flac(const QList<QByteArray>& comments)
{
    return parseBytes<FlacTagParser>(flacFile(comments));
}

// The comment and setup packets share the second page. The setup packet is 7 + 40 = 47 bytes,
// which the duration tests count on, and the audio is plain filler without page headers.
QByteArray vorbisFile(const QList<QByteArray>& comments, std::int32_t bitrate = 128000, qsizetype audioBytes = 0)
{
    const QByteArray setup = QByteArray("\x05vorbis") + QByteArray(40, '\x33');
    return oggPageOf({ vorbisIdentification(44100, bitrate) })
        + oggPageOf({ "\x03vorbis" + commentList(comments) + char(1), setup }) + QByteArray(audioBytes, '\x44');
}

} // namespace

TEST(Flac, StreamInfoGivesDurationRateAndBitRate)
{
    const auto m = flac({});
    EXPECT_EQ(m.duration, 10s);
    EXPECT_EQ(m.sampleRate, 44100);
    // 44100 samples a second times 16 bits; the 10 s above are 441000 samples / 44100.
    EXPECT_EQ(m.bitrate, 705600);

    // A sample rate of zero leaves no divisor for the duration, yet the comments behind it must
    // still be read.
    const auto zero = parseBytes<FlacTagParser>(
        "fLaC" + flacBlock(0, flacStreamInfo(0, 16, 441000), false) + flacBlock(4, commentList({ "LYRICS=x" }), true));
    EXPECT_EQ(zero.duration, std::nullopt);
    EXPECT_EQ(zero.lyrics, QStringLiteral("x"));
}

TEST(Flac, BlocksAreSteppedOverByTheirLength)
{
    const QByteArray padding = flacBlock(1, QByteArray(100, '\0'), false);
    EXPECT_EQ(parseBytes<FlacTagParser>(flacFile({ "LYRICS=a" }, padding)).lyrics, QStringLiteral("a"));

    // A picture as last block ends the walk; its picture is not taken.
    const QByteArray picture = flacBlock(6, pictureBlock(3, "image/png", "", "\x89PNG\r\n\x1A\nxx"), true);
    const auto m = parseBytes<FlacTagParser>(flacFile({ "LYRICS=b" }, {}, picture));
    EXPECT_EQ(m.lyrics, QStringLiteral("b"));
    EXPECT_TRUE(m.pictures.isEmpty());

    // A short stream-information block is stepped over by its own length.
    const auto shortInfo = parseBytes<FlacTagParser>(
        "fLaC" + flacBlock(0, QByteArray(12, '\0'), false) + flacBlock(4, commentList({ "LYRICS=c" }), true));
    EXPECT_EQ(shortInfo.lyrics, QStringLiteral("c"));
    EXPECT_EQ(shortInfo.duration, std::nullopt);

    // A block running past the file, and a file without a last block, end quietly.
    EXPECT_EQ(
        parseBytes<FlacTagParser>(flacFile({ "LYRICS=d" }, {}, flacBlock(1, {}, false)).append("\x01\xFF\xFF\xFF"))
            .lyrics,
        QStringLiteral("d"));
}

TEST(VorbisComments, KeysAndValues)
{
    // Keys match in any case, and the later lyrics replace the earlier ones while artists and
    // genres add up. A value starts after the first equals sign, so A=B stays whole. 3/12 gives
    // the track number only; the total needs a key of its own.
    auto m = flac({ "lyrics=one", "LYRICS=two", "ARTIST=A=B", "albumartist=C", "TRACKNUMBER=3/12", "LENGTH=215000",
        "Genre=Rock", "genre=Pop", "PUBLISHER=P", "weird key=v", "TITLE=\xE6\x99\xB4" });
    EXPECT_EQ(m.lyrics, QStringLiteral("two"));
    EXPECT_EQ(m.artist, (QList<QString> { QStringLiteral("A=B"), QStringLiteral("C") }));
    EXPECT_EQ(m.trackNumber, QList<qint64> { 3 });
    EXPECT_EQ(m.trackTotal, std::nullopt);
    EXPECT_EQ(m.unknown.value(QStringLiteral("LENGTH")), QStringLiteral("215000"));
    EXPECT_EQ(m.unknown.value(QStringLiteral("WEIRD KEY")), QStringLiteral("v"));
    // LENGTH does not override the 10 s from the stream information here, whereas for Ogg it sets
    // the duration.
    EXPECT_EQ(m.duration, 10s);
    EXPECT_EQ(m.genre, (QList<QString> { QStringLiteral("Rock"), QStringLiteral("Pop") }));
    EXPECT_EQ(m.organization, QList<QString> { QStringLiteral("P") });
    EXPECT_EQ(m.title, QList<QString> { QStringLiteral("晴") });
    EXPECT_TRUE(m.vendor.isEmpty());

    m = flac({ "TRACKTOTAL=12", "DISCNUMBER=1/2", "TOTALDISCS=2", "VENDOR=v" });
    EXPECT_EQ(m.trackTotal, 12);
    EXPECT_EQ(m.discNumber, 1);
    EXPECT_EQ(m.discTotal, 2);
    EXPECT_EQ(m.vendor, QList<QString> { QStringLiteral("v") });
}

TEST(VorbisComments, BadCommentsAreDroppedAndTheListGoesOn)
{
    // Text fields differ in strictness: the title's C3 28 is not valid UTF-8 and drops the title,
    // while the stray FF in the lyrics becomes a replacement character, since lyrics with one bad
    // byte are still worth showing.
    const auto m = flac({ "no equals sign", "TRACKTOTAL=", "TRACKNUMBER=x", "TITLE=\xC3\x28", "\xFF=1",
        "LYRICS=\x5B\x30\x30\xFF\x5D", "ALBUM=kept" });
    EXPECT_EQ(m.trackTotal, std::nullopt);
    EXPECT_TRUE(m.trackNumber.isEmpty());
    EXPECT_TRUE(m.title.isEmpty());
    EXPECT_EQ(m.lyrics, QStringLiteral("[00\uFFFD]"));
    EXPECT_EQ(m.album, QList<QString> { QStringLiteral("kept") });
}

TEST(VorbisComments, ListCutShortKeepsWhatWasRead)
{
    QByteArray list = commentList({ "LYRICS=first", "ALBUM=second" });
    // ALBUM=second declares 12 bytes. Taking 3 away and adding 2 leaves 11, so the entry is one
    // byte short and must be dropped, not stored with a wrong ending.
    list.chop(3);
    list += QByteArray(2, 'x');
    VorbisMetadata m;
    readFlacComments(list, m);
    EXPECT_EQ(m.lyrics, QStringLiteral("first"));
    EXPECT_TRUE(m.album.isEmpty());

    // A count far beyond the bytes stops at the end of the data.
    QByteArray huge = le32(0) + le32(0xFFFFFFFF) + le32(5) + "ALBUM" + le32(7) + "LYRICS=";
    VorbisMetadata n;
    readFlacComments(huge, n);
    // An empty LYRICS value counts as lyrics that are present but empty, unlike an empty
    // TRACKTOTAL, which sets nothing.
    EXPECT_EQ(n.lyrics, QString());
    EXPECT_TRUE(n.lyrics.has_value());
}

struct DateCase
{
    QByteArray value;
    // Without a value the comment must add no date at all.
    std::optional<QDateTime> date;
};

class VorbisDates : public testing::TestWithParam<DateCase>
{
};

TEST_P(VorbisDates, DateRule)
{
    const auto m = flac({ "DATE=" + GetParam().value });
    if (GetParam().date) {
        ASSERT_EQ(m.date.size(), 1);
        EXPECT_EQ(m.date[0], *GetParam().date);
    } else {
        EXPECT_TRUE(m.date.isEmpty());
    }
}

// A date without a time means the start of that day, and a time without a zone is local; only the
// Z form is UTC. With a slash, the number in front is taken as the year, so 05/2004 gives year 5.
// An impossible month or day rejects the whole value.
INSTANTIATE_TEST_SUITE_P(Values, VorbisDates,
    testing::Values(DateCase { "2004", QDate(2004, 1, 1).startOfDay() },
        DateCase { "2004-05-03", QDate(2004, 5, 3).startOfDay() },
        DateCase { "20040503", QDate(2004, 5, 3).startOfDay() },
        DateCase { "2004-05-03T10:11:12Z", QDateTime(QDate(2004, 5, 3), QTime(10, 11, 12), QTimeZone(0)) },
        DateCase { "2004-05-03 10:11", QDateTime(QDate(2004, 5, 3), QTime(10, 11)) },
        DateCase { "05/2004", QDate(5, 1, 1).startOfDay() }, DateCase { "May 2004", std::nullopt },
        DateCase { "x/2004", std::nullopt }, DateCase { "2004-13-40", std::nullopt }));

TEST(Ogg, VorbisHeadersAndEstimate)
{
    const QByteArray file = vorbisFile({ "LYRICS=[00:01.000]x", "GENRE=Jazz" });
    const QByteArray headerBytes = file;
    const auto m = parseBytes<OggTagParser>(vorbisFile({ "LYRICS=[00:01.000]x", "GENRE=Jazz" }, 128000, 1600000));
    EXPECT_EQ(m.lyrics, QStringLiteral("[00:01.000]x"));
    EXPECT_EQ(m.genre, QList<QString> { QStringLiteral("Jazz") });
    EXPECT_EQ(m.sampleRate, 44100);
    EXPECT_EQ(m.bitrate, 128000);
    // The setup header shares the comment page; the estimate counts from the end of
    // the comment packet.
    const qint64 afterHeaders = 1600000 + 40 + 7;
    EXPECT_EQ(m.duration, std::chrono::seconds(afterHeaders * 8 / 128000));
    // 1600000 - 47 audio bytes plus the 47 of the setup packet make 1600000, and 1600000 * 8 /
    // 128000 is exactly 100 s. Counting from the end of the page instead would give 99.
    EXPECT_EQ(parseBytes<OggTagParser>(vorbisFile({}, 128000, 1600000 - 47)).duration, 100s);

    // LENGTH is in milliseconds and wins over the estimate, which would be 0 s for so few bytes.
    EXPECT_EQ(parseBytes<OggTagParser>(vorbisFile({ "LENGTH=215000" }, 128000, 1000)).duration, 215s);
    EXPECT_EQ(parseBytes<OggTagParser>(vorbisFile({}, 0, 1000)).duration, std::nullopt);
    EXPECT_EQ(parseBytes<OggTagParser>(vorbisFile({}, -1, 1000)).duration, std::nullopt);
}

TEST(Ogg, OpusCommentsSpanningPages)
{
    QList<QByteArray> comments { "LYRICS=" + QByteArray(70000, 'l'), "GENRE=Pop" };
    const QByteArray tags = "OpusTags" + commentList(comments);
    // Split the packet into pages of 255 full segments and a last page.
    QByteArray file = oggPageOf({ opusHead(48000) });
    qsizetype offset = 0;
    // A segment of 255 bytes says that the packet goes on, so a page of 255 such segments holds
    // 65025 bytes and leaves the packet open. The 70000 letters therefore need one full page and
    // the rest on another.
    while (tags.size() - offset >= 255 * 255) {
        file += oggPage(QByteArray(255, char(255)), tags.mid(offset, 255 * 255));
        offset += 255 * 255;
    }
    file += oggPage({}, {}); // a page without segments carries nothing
    file += oggPage(lacingOf(tags.size() - offset), tags.sliced(offset));
    const auto m = parseBytes<OggTagParser>(file);
    EXPECT_EQ(m.lyrics, QString(70000, u'l'));
    EXPECT_EQ(m.genre, QList<QString> { QStringLiteral("Pop") });
    EXPECT_EQ(m.sampleRate, 48000);
    EXPECT_EQ(m.duration, std::nullopt);
}

TEST(Ogg, PicturesFromBase64Blocks)
{
    const QByteArray png = "\x89PNG\r\n\x1A\nrest";
    const QByteArray good = "METADATA_BLOCK_PICTURE=" + pictureBlock(3, "image/png", "desc", png).toBase64();
    const QByteArray shortBlock
        = "METADATA_BLOCK_PICTURE=" + pictureBlock(3, "image/png", "", png).chopped(2).toBase64();
    // Text that is no picture block and a block two bytes shorter than its stated length are each
    // dropped alone: the good picture before them and the lyrics after them stay.
    const auto m = parseBytes<OggTagParser>(vorbisFile({ good, "METADATA_BLOCK_PICTURE=!!!", shortBlock, "LYRICS=y" }));
    ASSERT_EQ(m.pictures.size(), 1);
    EXPECT_EQ(m.pictures[0], (Picture { png, QStringLiteral("image/png"), PictureType::coverFront }));
    EXPECT_EQ(m.lyrics, QStringLiteral("y"));
}

TEST(Ogg, BrokenPagesEndTheRead)
{
    QByteArray badVersion = vorbisFile({ "LYRICS=z" });
    // Byte 4 follows the OggS mark and holds the page's version, which is 0 in a valid page.
    badVersion[4] = 1;
    EXPECT_EQ(parseBytes<OggTagParser>(badVersion).lyrics, std::nullopt);
    EXPECT_EQ(readBytes(badVersion).lyrics, std::nullopt);

    // A single page: the second packet is empty.
    EXPECT_EQ(parseBytes<OggTagParser>(oggPageOf({ vorbisIdentification(44100, 128000) })).sampleRate, 44100);
    // The comment packet cut by the end of the file keeps its whole comments.
    const QByteArray cut = vorbisFile({ "LYRICS=kept", "ALBUM=" + QByteArray(300, 'a') }).chopped(200);
    // The last 200 bytes are the 47 of the setup packet, the closing byte of the comment packet
    // and 152 of the album's 300 letters. The lyrics stand before the cut.
    EXPECT_EQ(parseBytes<OggTagParser>(cut).lyrics, QStringLiteral("kept"));
}
