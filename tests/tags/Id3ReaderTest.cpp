/*
 * Pins down how ID3v2 tags and the MPEG audio behind them are read. The tests go in at three
 * depths: the decoders on a bare frame body, applyFrames() for frames handed straight to the
 * parser, and parseTag() or parseBytes() for whole tags that have to be walked. The duration tests
 * append audio bytes to a tag and work out the expected seconds from its size or frame count. A
 * damaged frame is expected to cost its own value and leave the others alone.
 */
#include "TagBytes.h"

#include "tags/Id3Reader.h"
#include "tags/MpegDuration.h"

#include <gtest/gtest.h>

using namespace tagbytes;
using namespace std::chrono_literals;

namespace {

// The audio bytes follow the tag directly, where the search for an MPEG header begins.
Mp3Metadata parseTag(int version, const QByteArray& frames, std::uint8_t flags = 0, const QByteArray& audio = {})
{
    return parseBytes<Mp3TagParser>(id3Tag(version, frames, flags) + audio);
}

// Runs frame bodies through one parser over an empty file, in the order given. No tag is walked
// and no duration is estimated, so the metadata shows just what the frames did, including how a
// later frame changes the value of an earlier one.
Mp3Metadata applyFrames(const QList<std::pair<QString, QByteArray>>& frames)
{
    QByteArray empty;
    QBuffer buffer(&empty);
    buffer.open(QIODevice::ReadOnly);
    TagFile file(buffer);
    Mp3TagParser parser(file);
    for (const auto& [id, body] : frames)
        parser.applyId3Frame(id, body);
    return parser.metadata();
}

} // namespace

struct Id3TextCase
{
    const char* name;
    // The first byte names the encoding: 0 Latin-1, 1 UTF-16 with a byte order mark, 2 big-endian
    // UTF-16, 3 UTF-8.
    QByteArray body;
    QString text;
};

class Id3Text : public testing::TestWithParam<Id3TextCase>
{
};

// Latin-1 and UTF-8 end at the first zero byte. UTF-16 keeps a zero unit in the middle and loses
// the one at the end, so 41 00, 00 00, 42 00, 00 00 gives A, a zero and B.
TEST_P(Id3Text, DecodesEachEncodingWithItsEndRule)
{
    EXPECT_EQ(decodeId3Text(GetParam().body), GetParam().text);
}

// In the pair case the units D83D and DCB5 join to 0x10000 + 0x3D * 0x400 + 0xB5 = 0x1F4B5. In the
// lone case D83D has no partner and one byte is left over, and each of the two becomes a
// replacement character.
INSTANTIATE_TEST_SUITE_P(Encodings, Id3Text,
    testing::Values(Id3TextCase { "Latin1StopsAtFirstZero", bytes({ 0, 0x41, 0, 0x42, 0 }), QStringLiteral("A") },
        Id3TextCase { "Latin1HighBytes", bytes({ 0, 0xE9, 0xE8 }), QStringLiteral("\u00E9\u00E8") },
        Id3TextCase { "Utf16BomKeepsInnerZeroUnit", bytes({ 1, 0xFF, 0xFE, 0x41, 0, 0, 0, 0x42, 0, 0, 0 }),
            QStringLiteral("A") + QChar(0) + QStringLiteral("B") },
        Id3TextCase { "Utf16BigEndianBom", bytes({ 1, 0xFE, 0xFF, 0, 0x41, 0, 0x42 }), QStringLiteral("AB") },
        Id3TextCase { "Utf16WithoutBomIsLittleEndian", bytes({ 1, 0x41, 0, 0x42, 0 }), QStringLiteral("AB") },
        Id3TextCase { "Utf16BigEndianNoMark", QByteArray(1, 2) + utf16Be(QStringLiteral("歌词")) + bytes({ 0, 0 }),
            QStringLiteral("歌词") },
        Id3TextCase {
            "Utf16SurrogatePair", bytes({ 1, 0xFF, 0xFE, 0x3D, 0xD8, 0xB5, 0xDC }), QStringLiteral("\U0001F4B5") },
        Id3TextCase { "Utf16LoneSurrogateAndOddByte", bytes({ 1, 0xFF, 0xFE, 0x3D, 0xD8, 0x41 }),
            QStringLiteral("\uFFFD\uFFFD") },
        Id3TextCase { "Utf8", utf8Text(QStringLiteral("晴天")) + '\0' + "junk", QStringLiteral("晴天") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Id3Text, RejectsUnknownEncodingAndMalformedUtf8)
{
    // Encoding 4 does not exist. C3 opens a two-byte UTF-8 sequence that 28 cannot continue, and
    // an empty body lacks even the encoding byte.
    EXPECT_THROW(decodeId3Text(bytes({ 4, 0x41 })), TagReadError);
    EXPECT_THROW(decodeId3Text(bytes({ 3, 0xC3, 0x28 })), TagReadError);
    EXPECT_THROW(decodeId3Text(QByteArray()), TagReadError);
}

// A lyrics body is the encoding byte, three bytes of language, a descriptor with its terminator,
// then the text. The terminator is one zero byte for encodings 0 and 3 and two for 1 and 2, so a
// wrong width would shift the start of the lyrics.
TEST(Id3Lyrics, DescriptorIsSkippedInEveryEncoding)
{
    const QString line = QStringLiteral("[00:01.000]晴天");
    EXPECT_EQ(readUnsyncedLyrics(usltBody(3, "abc\0"_qba, line.toUtf8())), line);
    EXPECT_EQ(readUnsyncedLyrics(usltBody(3, "\0"_qba, line.toUtf8())), line);
    // FF FE 00 00 is an empty descriptor with a mark; the lyrics carry their own mark.
    EXPECT_EQ(readUnsyncedLyrics(
                  usltBody(1, bytes({ 0xFF, 0xFE, 0, 0 }), utf16LeWithBom(QStringLiteral("Hi")) + bytes({ 0, 0 }))),
        QStringLiteral("Hi"));
    EXPECT_EQ(readUnsyncedLyrics(usltBody(2, bytes({ 0, 0x41, 0, 0 }), utf16Be(line))), line);
    EXPECT_EQ(readUnsyncedLyrics(usltBody(0, "d\0"_qba, "la\xE9\0"_qba)), QStringLiteral("la\u00E9"));
    // Damaged UTF-8 lyrics keep their readable part.
    EXPECT_EQ(readUnsyncedLyrics(usltBody(3, "\0"_qba, "ok\xFF!"_qba)), QStringLiteral("ok\uFFFD!"));
    // An unknown encoding gives empty lyrics here, where decodeId3Text() throws.
    EXPECT_EQ(readUnsyncedLyrics(usltBody(9, "\0"_qba, "x"_qba)), QString());
    // A body that ends after the language, or whose descriptor has no end, has no place where
    // lyrics could start.
    EXPECT_THROW(readUnsyncedLyrics(bytes({ 3, 'e', 'n', 'g' })), TagReadError);
    EXPECT_THROW(readUnsyncedLyrics(usltBody(3, "no terminator", {})), TagReadError);
}

TEST(Id3Frames, LastLyricsFrameWinsAndDamagedOneKeepsEarlier)
{
    // The third body stops after its encoding byte; failing on it must neither clear the second
    // frame's lyrics nor end the run.
    const auto m = applyFrames({ { QStringLiteral("USLT"), usltBody(3, "\0"_qba, "one") },
        { QStringLiteral("USLT"), usltBody(3, "\0"_qba, "two") }, { QStringLiteral("USLT"), bytes({ 3 }) } });
    EXPECT_EQ(m.lyric, QStringLiteral("two"));
}

struct GenreCase
{
    QByteArray text;
    QList<QString> genres;
};

class Id3Genres : public testing::TestWithParam<GenreCase>
{
};

TEST_P(Id3Genres, ContentTypeBecomesGenres)
{
    // The raw text is kept as the content type beside the genres made from it.
    const auto m = applyFrames({ { QStringLiteral("TCON"), latin1Text(GetParam().text) } });
    EXPECT_EQ(m.contentType, QString::fromLatin1(GetParam().text));
    EXPECT_EQ(m.genres, GetParam().genres);
}

// A number, bare or in parentheses, is looked up in the genre list; 191 is its last entry, so 200
// gives one empty name, as does a number too large for 64 bits. Text is split at semicolon, slash,
// bar and comma and trimmed. An empty part between separators stays as an empty genre, which makes
// five of a/b|c,,d, while an empty text gives no genre at all.
INSTANTIATE_TEST_SUITE_P(Texts, Id3Genres,
    testing::Values(GenreCase { "(17)", { QStringLiteral("Rock") } }, GenreCase { "17", { QStringLiteral("Rock") } },
        GenreCase { "(133)", { QStringLiteral("Afro-Punk") } }, GenreCase { "(191)", { QStringLiteral("Psybient") } },
        GenreCase { "Rock; Pop", { QStringLiteral("Rock"), QStringLiteral("Pop") } },
        GenreCase { "a/b|c,,d",
            { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QStringLiteral("d") } },
        GenreCase { "(200)", { QString() } }, GenreCase { "", {} }, GenreCase { "Rock", { QStringLiteral("Rock") } },
        GenreCase { "(99999999999999999999)", { QString() } }));

TEST(Id3Frames, GenresOfSeveralFramesAccumulate)
{
    const auto m = applyFrames(
        { { QStringLiteral("TCON"), latin1Text("(17)") }, { QStringLiteral("TCON"), latin1Text("Jazz") } });
    EXPECT_EQ(m.genres, (QList<QString> { QStringLiteral("Rock"), QStringLiteral("Jazz") }));
    // The numbers 0 to 191, kept under their decimal text.
    EXPECT_EQ(id3GenreNames().size(), 192);
    EXPECT_EQ(id3GenreNames().value(QStringLiteral("0")), QStringLiteral("Blues"));
}

TEST(Id3Frames, GenresAreBounded)
{
    const QByteArray separators(300, ';');
    EXPECT_EQ(applyFrames({ { QStringLiteral("TCON"), latin1Text(separators) } }).genres.size(), maxId3Genres);
    // That many separators make maxId3Genres - 1 empty parts, which leaves room for one more. Jazz
    // takes it; Rock from the same frame and the genre of the next frame are dropped.
    const auto m = applyFrames({ { QStringLiteral("TCON"), latin1Text(QByteArray(maxId3Genres - 2, ';')) },
        { QStringLiteral("TCON"), latin1Text("Jazz; Rock") }, { QStringLiteral("TCON"), latin1Text("(17)") } });
    ASSERT_EQ(m.genres.size(), maxId3Genres);
    EXPECT_EQ(m.genres.back(), QStringLiteral("Jazz"));
}

TEST(Id3Frames, NumbersYearsAndParts)
{
    const QString trck = QStringLiteral("TRCK");
    // A second number with a total does not replace the first pair, while a bare number replaces
    // the track number and leaves the total.
    auto m = applyFrames({ { trck, latin1Text("3/12") }, { trck, latin1Text("4/13") } });
    EXPECT_EQ(m.trackNumber, 3);
    EXPECT_EQ(m.trackTotal, 12);
    m = applyFrames({ { trck, latin1Text("3/12") }, { trck, latin1Text("5") } });
    EXPECT_EQ(m.trackNumber, 5);
    EXPECT_EQ(m.trackTotal, 12);
    EXPECT_EQ(applyFrames({ { trck, latin1Text("x") } }).trackNumber, std::nullopt);

    // From 1000 up the number counts as milliseconds, below that as seconds: 1000 is 1 s but 999
    // is 999 s. Hexadecimal with blanks around it is read too, so 0x10 is 16 s; empty, non-numeric
    // and negative texts give none.
    const QString tlen = QStringLiteral("TLEN");
    for (const auto& [text, expected] : std::initializer_list<std::pair<const char*, std::optional<TagDuration>>> {
             { "215000", 215s }, { "215", 215s }, { "1000", 1s }, { "999", 999s }, { " 0x10 ", 16s },
             { "", std::nullopt }, { "abc", std::nullopt }, { "-5", std::nullopt } })
        EXPECT_EQ(applyFrames({ { tlen, latin1Text(text) } }).duration, expected) << text;

    // The year is the number that leads the text; the rest of a date is ignored.
    EXPECT_EQ(applyFrames({ { QStringLiteral("TDRC"), latin1Text("2004-05-03T10:11:12") } }).year, 2004);
    EXPECT_EQ(applyFrames({ { QStringLiteral("TYER"), latin1Text("2004") } }).year, 2004);
    EXPECT_EQ(applyFrames({ { QStringLiteral("TORY"), latin1Text("1999/2") } }).originalReleaseYear, 1999);
    // An empty year replaces an earlier one by none and spoils nothing else.
    m = applyFrames({ { QStringLiteral("TYER"), latin1Text("2004") }, { QStringLiteral("TYER"), latin1Text("") },
        { QStringLiteral("TIT2"), latin1Text("Title") } });
    EXPECT_EQ(m.year, std::nullopt);
    EXPECT_EQ(m.songName, QStringLiteral("Title"));

    const QString tpos = QStringLiteral("TPOS");
    m = applyFrames({ { tpos, latin1Text("1/2") } });
    EXPECT_EQ(m.discNumber, 1);
    EXPECT_EQ(m.discTotal, 2);
    // Each call starts a new parser, so no total is left from the case before.
    m = applyFrames({ { tpos, latin1Text("2") } });
    EXPECT_EQ(m.discNumber, 2);
    EXPECT_EQ(m.discTotal, std::nullopt);
    // The text is kept as it stands even where no number can be taken from it.
    m = applyFrames({ { tpos, latin1Text("disc 1/2") } });
    EXPECT_EQ(m.partOfSet, QStringLiteral("disc 1/2"));
    EXPECT_EQ(m.discNumber, std::nullopt);
}

TEST(Id3Frames, UserTextsAndEmptyBodies)
{
    // The second frame has the same key and replaces the first value; its closing zero stays part
    // of the value. The third has no zero between key and value and adds nothing.
    auto m = applyFrames({ { QStringLiteral("TXXX"), bytes({ 0 }) + "key\0value"_qba },
        { QStringLiteral("TXXX"), bytes({ 3 }) + "key\0other\0"_qba },
        { QStringLiteral("TXXX"), bytes({ 0 }) + "broken" } });
    EXPECT_EQ(m.customMetadata.size(), 1);
    EXPECT_EQ(m.customMetadata.value(QStringLiteral("key")), QStringLiteral("other") + QChar(0));

    // An empty body and the unknown encoding 7 leave their fields unset, and the frame after them
    // is still read.
    m = applyFrames({ { QStringLiteral("TALB"), QByteArray() }, { QStringLiteral("TIT2"), bytes({ 7, 'x' }) },
        { QStringLiteral("TPE1"), latin1Text("Artist") } });
    EXPECT_EQ(m.album, std::nullopt);
    EXPECT_EQ(m.songName, std::nullopt);
    EXPECT_EQ(m.leadPerformer, QStringLiteral("Artist"));
}

struct TagWalkCase
{
    const char* name;
    QByteArray tag;
    // None means that no lyrics frame was taken; an empty text means that one was, with nothing in
    // it.
    std::optional<QString> lyric;
    std::optional<QString> title;
};

class Id3Walk : public testing::TestWithParam<TagWalkCase>
{
};

TEST_P(Id3Walk, FindsTheFramesOfEachLayout)
{
    const auto m = parseBytes<Mp3TagParser>(GetParam().tag);
    EXPECT_EQ(m.lyric, GetParam().lyric);
    EXPECT_EQ(m.songName, GetParam().title);
}

namespace {

// Holds FF 00, the pair that unsynchronisation has to alter. Once restored, FF is malformed UTF-8
// and becomes the replacement character, and the zero ends the text, so the word after it is not
// in the expected lyrics.
const QByteArray lyricBody = usltBody(3, "\0"_qba, "[00:01.00]\xFF\x00 line"_qba);
const QString lyricText = QStringLiteral("[00:01.00]\uFFFD");

// Puts a zero after each FF that is followed by a zero or by a byte from E0 up, or that ends the
// data: FF 00 becomes FF 00 00. A reader undoes it by dropping one zero after FF.
QByteArray unsynchronise(const QByteArray& in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        // The casts matter where char is signed: FF would otherwise compare as -1.
        if (uchar(in[i]) == 0xFF && (i + 1 == in.size() || uchar(in[i + 1]) >= 0xE0 || in[i + 1] == 0))
            out.append('\0');
    }
    return out;
}

QByteArray plainFrames(int version)
{
    return id3Frame(version, "TIT2", latin1Text("T")) + id3Frame(version, "USLT", usltBody(3, "\0"_qba, "L"));
}

// Lyrics of 300 bytes: their plain size and their seven-bit size differ.
const QByteArray longLyrics = QByteArray(150, 'a') + QByteArray(150, 'b');
// Each x is 00 78. The frame body is 1 + 3 + 2 + 298 = 304 bytes, or 0x130, which read seven bits
// a byte is 128 + 48 = 176. That is offset 170 in the text, an even one, hence a zero byte.
const QByteArray longUtf16Lyrics = utf16Be(QString(149, u'x'));

// Writes a 2.4 frame whose size is wrongly stored as a plain number. With longLyrics the body is
// 305 bytes, stored as 01 31; seven bits a byte make that 128 + 49 = 177, a point inside the text
// where no frame starts. The descriptor's end is two zeros for UTF-16.
QByteArray plainSizedLyrics(const QByteArray& lyrics, int encoding = 3)
{
    return id3v24FrameWithPlainSize("USLT", usltBody(encoding, encoding == 2 ? "\0\0"_qba : "\0"_qba, lyrics));
}

// A frame of 200 bytes under a correct seven-bit size, then frames laid so that the
// same bytes read as a plain size (328) also end on a frame.
QByteArray syncsafeFrameWherePlainAlsoFits()
{
    // The size 200 is stored as 01 48, which as a plain number is 328. The first body takes 200
    // bytes, the title frame 10 + 1 + 117 = 128, so TALB begins at exactly 328. Both readings land
    // on a frame, and the standard one has to win or the title is lost.
    return id3Frame(4, "USLT", usltBody(0, "\0"_qba, QByteArray(195, 'a')))
        + id3Frame(4, "TIT2", latin1Text(QByteArray(117, 't'))) + id3Frame(4, "TALB", latin1Text("A"));
}

QByteArray withLargeFrame(int version)
{
    // A size byte with its top bit set: 2.4 sizes are read seven bits a byte.
    const QByteArray big = usltBody(0, "\0"_qba, QByteArray(200, 'a'));
    // The body is 1 + 3 + 1 + 200 = 205 bytes, CD as a plain byte but 01 4D at seven bits a byte.
    return id3Frame(version, "USLT", big);
}

} // namespace

// The tag flag 0x80 marks unsynchronisation and 0x40 an extended header. Frame flags differ by
// version: compression is 0x0080 in 2.3 and 0x0008 in 2.4, where 0x0001 adds a data length, 0x0002
// unsynchronisation, 0x0004 encryption and 0x0040 a group byte. The data length 7 covers 1 + 3 + 1
// + 2 bytes, so AB stays and junk is cut. The tag cut by the file end loses its last byte, the L
// itself, and so has lyrics that are present but empty.
INSTANTIATE_TEST_SUITE_P(Layouts, Id3Walk,
    testing::Values(TagWalkCase {"V23", id3Tag(3, plainFrames(3)), QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"V24", id3Tag(4, plainFrames(4)), QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"V22", id3Tag(2, id3Frame(2, "TT2", latin1Text("T")) + id3Frame(2, "ULT", usltBody(3, "\0"_qba, "L"))),
            QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"V24LargeFrame", id3Tag(4, withLargeFrame(4)), QString(200, u'a'), std::nullopt},
        TagWalkCase {"V24PlainSizeBeforeFrame", id3Tag(4, plainSizedLyrics(longLyrics) + id3Frame(4, "TIT2", latin1Text("T"))),
            QString::fromLatin1(longLyrics), QStringLiteral("T")},
        TagWalkCase {"V24PlainSizeBeforePadding", id3Tag(4, id3Frame(4, "TIT2", latin1Text("T")) + plainSizedLyrics(longLyrics), 0, 64),
            QString::fromLatin1(longLyrics), QStringLiteral("T")},
        // The seven-bit size lands on a zero byte of the text, which is not padding.
        TagWalkCase {"V24PlainSizeUtf16AtTagEnd", id3Tag(4, id3Frame(4, "TIT2", latin1Text("T")) + plainSizedLyrics(longUtf16Lyrics, 2)),
            QString(149, u'x'), QStringLiteral("T")},
        TagWalkCase {"V24SyncsafeSizeKeptWhereBothFit", id3Tag(4, syncsafeFrameWherePlainAlsoFits()),
            QString(195, u'a'), QString(117, u't')},
        TagWalkCase {"PaddingEndsWalk", id3Tag(3, plainFrames(3), 0, 64), QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"LastFrameReachesTagEnd", id3Tag(3, id3Frame(3, "TIT2", latin1Text("T")) + id3Frame(3, "USLT", bytes({0, 'e', 'n', 'g', 0, 'L'}))),
            QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"Version1NotWalked", id3Tag(1, plainFrames(3)), std::nullopt, std::nullopt},
        TagWalkCase {"Version5NotWalked", id3Tag(5, plainFrames(4)), std::nullopt, std::nullopt},
        TagWalkCase {"V23TagUnsynchronised",
            id3Tag(3, unsynchronise(id3Frame(3, "TIT2", latin1Text("T")) + id3Frame(3, "USLT", lyricBody)), 0x80),
            lyricText, QStringLiteral("T")},
        TagWalkCase {"V24FrameUnsynchronised",
            id3Tag(4, id3Frame(4, "TIT2", latin1Text("T")) + [] {
                const QByteArray body = unsynchronise(lyricBody);
                // The size is taken after the zeros went in, as it counts the bytes that are
                // stored.
                return QByteArray("USLT") + synchsafe(body.size()) + be16(0x0002) + body;
            }()),
            lyricText, QStringLiteral("T")},
        TagWalkCase {"V23ExtendedHeader", id3Tag(3, be32(6) + QByteArray(6, '\0') + plainFrames(3), 0x40),
            QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"V24ExtendedHeader", id3Tag(4, synchsafe(6) + bytes({1, 0}) + plainFrames(4), 0x40),
            QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"V23Compressed",
            id3Tag(3, id3Frame(3, "USLT", qCompress(usltBody(3, "\0"_qba, QByteArray(500, 'z'))), 0x0080)),
            QString(500, u'z'), std::nullopt},
        TagWalkCase {"V24CompressedWithLength",
            id3Tag(4, id3Frame(4, "USLT", [] {
                const QByteArray body = usltBody(3, "\0"_qba, QByteArray(500, 'z'));
                // qCompress() puts a plain four-byte length before the zlib data. Version 2.3
                // wants just that, but 2.4 wants the length at seven bits a byte, so the prefix is
                // exchanged.
                return synchsafe(body.size()) + qCompress(body).sliced(4);
            }(), 0x0009)),
            QString(500, u'z'), std::nullopt},
        TagWalkCase {"BrokenCompressionSkipsFrame",
            id3Tag(3, id3Frame(3, "USLT", usltBody(3, "\0"_qba, "L")) + id3Frame(3, "USLT", be32(100) + "not zlib", 0x0080)),
            QStringLiteral("L"), std::nullopt},
        TagWalkCase {"EncryptedSkipped",
            id3Tag(4, plainFrames(4) + id3Frame(4, "USLT", bytes({0x80}) + usltBody(3, "\0"_qba, "E"), 0x0004)),
            QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"DataLengthIndicatorCutsBody",
            id3Tag(4, id3Frame(4, "USLT", synchsafe(7) + usltBody(0, "\0"_qba, "ABjunk"), 0x0001)),
            QStringLiteral("AB"), std::nullopt},
        TagWalkCase {"GroupedFrame", id3Tag(4, id3Frame(4, "TIT2", bytes({0x12}) + latin1Text("T"), 0x0040)),
            std::nullopt, QStringLiteral("T")},
        TagWalkCase {"OverflowingFrameEndsWalkKeepingEarlier",
            id3Tag(3, plainFrames(3) + QByteArray("TALB") + be32(100000) + be16(0) + latin1Text("x")),
            QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"CutHeaderEndsWalk", id3Tag(3, plainFrames(3) + "TAL"), QStringLiteral("L"), QStringLiteral("T")},
        TagWalkCase {"TagCutByFileEnd", id3Tag(3, plainFrames(3)).chopped(1), QString(), QStringLiteral("T")}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// A v2.3 frame compressed with zlib, led by the inflated size it declares.
QByteArray compressedFrame(const QByteArray& id, const QByteArray& body, qint64 declared = -1)
{
    // A negative size declares the true one. The prefix of qCompress() is replaced so that a case
    // can declare a size that the data does not have.
    return id3Frame(3, id, be32(declared < 0 ? body.size() : declared) + qCompress(body).sliced(4), 0x0080);
}

// Encoding byte, key and separator take 5 bytes, so the whole body is valueSize + 5 long.
QByteArray userText(qsizetype valueSize)
{
    return latin1Text("key") + '\0' + QByteArray(valueSize, 'v');
}

} // namespace

// The limit depends on the frame id, and both the declared and the real size matter. A value of
// maxInflatedId3Text - 5 fills the limit exactly and one byte more is refused; a body of 15 bytes
// that declares 16 MiB is refused as well. The refused lyrics case is 5 bytes over, for the fields
// before its text.
TEST(Id3Walk, CompressedFramesInflateOnlyAsFarAsTheirKindHolds)
{
    const QByteArray earlierLyrics = id3Frame(3, "USLT", usltBody(3, "\0"_qba, "L"));
    struct Case
    {
        const char* name;
        QByteArray frame;
        bool kept;
    };
    const Case cases[] = {
        { "TextAtItsBound", compressedFrame("TXXX", userText(maxInflatedId3Text - 5)), true },
        { "TextPastItsBound", compressedFrame("TXXX", userText(maxInflatedId3Text - 4)), false },
        { "TextClaimingTooMuch", compressedFrame("TXXX", userText(10), 16 * 1024 * 1024), false },
        { "LyricsLongerThanText", compressedFrame("USLT", usltBody(0, "\0"_qba, QByteArray(200000, 'x'))), true },
        { "LyricsPastTheirBound", compressedFrame("USLT", usltBody(0, "\0"_qba, QByteArray(maxInflatedId3Lyrics, 'x'))),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = parseTag(3, earlierLyrics + c.frame);
        const bool isLyrics = c.frame.startsWith("USLT");
        // A refused lyrics frame shows by the earlier L still standing, a refused text by the
        // absence of custom entries.
        EXPECT_EQ(isLyrics ? m.lyric != QStringLiteral("L") : !m.customMetadata.isEmpty(), c.kept);
    }
}

TEST(Id3Walk, ContentTypeOfSeparatorsInflatedIsDroppedAndLyricsStay)
{
    // A few kilobytes that inflate to a megabyte of separators, four times over.
    const QByteArray bomb = compressedFrame("TCON", latin1Text(QByteArray(1024 * 1024, ';')));
    // Lyrics sit between the large frames, so the walk must get past the refused ones on both
    // sides.
    const QByteArray tag = id3Tag(3, bomb + bomb + id3Frame(3, "USLT", usltBody(3, "\0"_qba, "L")) + bomb + bomb);
    EXPECT_LT(tag.size(), 20000);
    const TagReadResult result = readBytes(tag);
    EXPECT_EQ(result.lyrics, QStringLiteral("L"));
    EXPECT_TRUE(result.genres.isEmpty());
}

TEST(Id3Walk, Version1RunsNoEstimate)
{
    // The header after the tag is a valid one that gives 44100 Hz behind a 2.3 tag; here it must
    // not even be looked at.
    const auto m = parseTag(1, {}, 0, mpegHeader(9) + QByteArray(1000, '\x55'));
    EXPECT_EQ(m.sampleRate, std::nullopt);
    EXPECT_EQ(m.duration, std::nullopt);
}

TEST(MpegDuration, BitRateTables)
{
    // The arguments are the raw header bits. Version 3 is MPEG-1, 2 is MPEG-2 and 0 is MPEG-2.5;
    // layer 3 is Layer I, 2 is II and 1 is III. Layer 0 is reserved, index 0 means a free bit rate
    // and 15 is invalid, so these three have no rate.
    EXPECT_EQ(mpegBitrate(3, 1, 9), 128000);
    EXPECT_EQ(mpegBitrate(3, 3, 14), 448000);
    EXPECT_EQ(mpegBitrate(3, 2, 14), 384000);
    EXPECT_EQ(mpegBitrate(2, 1, 14), 160000);
    EXPECT_EQ(mpegBitrate(0, 3, 14), 256000);
    EXPECT_EQ(mpegBitrate(3, 0, 9), std::nullopt);
    EXPECT_EQ(mpegBitrate(3, 1, 0), std::nullopt);
    EXPECT_EQ(mpegBitrate(3, 1, 15), std::nullopt);
}

TEST(MpegDuration, ConstantBitRateFromFileSize)
{
    const QByteArray tag = id3Tag(3, plainFrames(3));
    // The size a tag states leaves out its own 10-byte header. The file comes to 2000000 + tagSize
    // bytes, so taking off the stated size leaves 2000000 * 8 / 128000 = 125 s.
    const qint64 tagSize = tag.size() - 10;
    const QByteArray audio = mpegHeader(9) + QByteArray(2000000 + tagSize - tag.size() - 4, '\x55');
    const auto m = parseBytes<Mp3TagParser>(tag + audio);
    EXPECT_EQ(m.bitrate, 128000);
    EXPECT_EQ(m.sampleRate, 44100);
    EXPECT_EQ(m.duration, 125s);
}

TEST(MpegDuration, XingFrameCountAfterZeroSideInfo)
{
    // The 32 zeros fill the side information of an MPEG-1 frame, behind which the mark is
    // expected. The field 1 says that a frame count follows: 10000 * 1152 / 44100 is 261.2, cut to
    // 261 s. The bit rate stays unset, as the count makes it needless.
    const QByteArray xing = QByteArray(32, '\0') + "Xing" + be32(1) + be32(10000) + QByteArray(100, '\x11');
    const auto m = parseTag(3, plainFrames(3), 0, mpegHeader(9) + xing);
    EXPECT_EQ(m.duration, 261s);
    EXPECT_EQ(m.bitrate, std::nullopt);
    EXPECT_EQ(m.sampleRate, 44100);

    // With the flag at 0 the number after it is no frame count and must not be used as one.
    const QByteArray noFrames = QByteArray(32, '\0') + "Xing" + be32(0) + be32(10000);
    EXPECT_EQ(parseTag(3, {}, 0, mpegHeader(9) + noFrames).duration, std::nullopt);

    // MPEG-2.5 Layer III frames hold 576 samples.
    const auto low = parseTag(3, {}, 0, mpegHeader(9, 2, 0) + QByteArray(17, '\0') + "Xing" + be32(1) + be32(1000));
    EXPECT_EQ(low.sampleRate, 8000);
    EXPECT_EQ(low.duration, 72s);
}

TEST(MpegDuration, OtherHeadersTakeTheBitRatePath)
{
    // The same layout under the mark Info is not taken as a frame count; the duration comes from
    // the bit rate.
    const QByteArray info = QByteArray(32, '\0') + "Info" + be32(1) + be32(10000) + QByteArray(100000, '\x11');
    const auto m = parseTag(3, {}, 0, mpegHeader(9) + info);
    EXPECT_EQ(m.bitrate, 128000);
    EXPECT_TRUE(m.duration.has_value());

    // Bit rate index 0 has no rate to divide by, yet the sample rate is still reported.
    const auto free = parseTag(3, {}, 0, mpegHeader(0, 1) + QByteArray(300, '\x11'));
    EXPECT_EQ(free.sampleRate, 48000);
    EXPECT_EQ(free.duration, std::nullopt);
}

TEST(MpegDuration, SearchSkipsFalseSyncAndStopsAtEnd)
{
    // FF followed by a byte without the other sync bits, then a reserved version.
    const QByteArray junk = bytes({ 0xFF, 0x00, 0xFF, 0xE9, 0x90, 0x44 });
    const auto m = parseTag(3, {}, 0, junk + mpegHeader(9, 1) + QByteArray(5000, '\x11'));
    EXPECT_EQ(m.sampleRate, 48000);
    EXPECT_EQ(m.bitrate, 128000);

    EXPECT_EQ(parseTag(3, {}, 0, QByteArray(5000, '\x11')).sampleRate, std::nullopt);
    // The sync bytes alone are half a header; the search has to end without reading on.
    EXPECT_EQ(parseTag(3, {}, 0, bytes({ 0xFF, 0xFB })).sampleRate, std::nullopt);
    // A header followed by nothing but zero bytes gives no duration and no failure.
    const auto zeros = parseTag(3, plainFrames(3), 0, mpegHeader(9) + QByteArray(300, '\0'));
    EXPECT_EQ(zeros.duration, std::nullopt);
    EXPECT_EQ(zeros.lyric, QStringLiteral("L"));
}

TEST(MpegDuration, ZeroLengthFrameRunsTheEstimate)
{
    // A stated length of 0 counts as unknown. The estimate then finds about 16000 bytes at 128000
    // bits a second, which is 1 s.
    const auto m = parseTag(3, id3Frame(3, "TLEN", latin1Text("0")), 0, mpegHeader(9) + QByteArray(16000, '\x11'));
    EXPECT_EQ(m.bitrate, 128000);
    EXPECT_EQ(m.duration, 1s);
    // A usable length stops the estimate altogether, which is why the bit rate stays unset too.
    const auto given
        = parseTag(3, id3Frame(3, "TLEN", latin1Text("5000")), 0, mpegHeader(9) + QByteArray(16000, '\x11'));
    EXPECT_EQ(given.bitrate, std::nullopt);
    EXPECT_EQ(given.duration, 5s);
}
