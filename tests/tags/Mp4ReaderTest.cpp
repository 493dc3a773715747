/*
 * Assembles MP4 files in memory and checks the fields Mp4TagParser returns for them. Item helpers
 * wrap a payload in a data atom and then in a named atom; ilstFile puts those items inside a movie
 * atom, and mp4() parses the finished bytes. The tests move from well-formed items through odd
 * values and stream headers to damaged atom sizes and extreme nesting. In the damaged cases the
 * parser is expected to return what it could read instead of throwing.
 */
#include "TagBytes.h"

#include "tags/Mp4Reader.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace tagbytes;
using namespace std::chrono_literals;

namespace {

QByteArray item(const QByteArray& name, int type, const QByteArray& payload)
{
    return atom(name, dataAtom(type, payload));
}

QByteArray text(const char* name, const QByteArray& value)
{
    return item(copyrightSign + name, 1, value);
}

// Mean, name and value are sibling atoms here, each with four leading bytes before its text; the
// value atom has the same layout as dataAtom(1, value).
QByteArray freeform(const QByteArray& name, const QByteArray& value)
{
    return atom("----",
        atom("mean", be32(0) + "com.apple.iTunes") + atom("name", be32(0) + name)
            + atom("data", be32(1) + be32(0) + value));
}

Mp4Metadata mp4(const QByteArray& data)
{
    return parseBytes<Mp4TagParser>(data);
}

} // namespace

TEST(Mp4, ItemsOfTheItemList)
{
    const QByteArray jpeg = "\xFF\xD8\xFF\xE0jpegdata";
    // Track and disc payloads hold two zero bytes, then number and total as 16-bit values: 0,0,
    // 0,5, 0,12 reads as track 5 of 12. The freeform lyrics come after the plain lyrics item and
    // must not replace them.
    const auto m = mp4(ilstFile(text("nam", "Title") + text("ART", "Artist") + text("alb", "Album")
        + text("lyr", "[00:01.00]晴天\n[00:02.00]line") + text("gen", "Jazz") + text("day", "2004")
        + item("trkn", 0, bytes({ 0, 0, 0, 5, 0, 12, 0, 0 })) + item("disk", 0, bytes({ 0, 0, 0, 1, 0, 2 }))
        + item("covr", 13, jpeg) + freeform("LYRICS", "freeform lyrics") + item("tmpo", 21, be16(120))));
    EXPECT_EQ(m.title, QStringLiteral("Title"));
    EXPECT_EQ(m.artist, QStringLiteral("Artist"));
    EXPECT_EQ(m.album, QStringLiteral("Album"));
    EXPECT_EQ(m.lyrics, QStringLiteral("[00:01.00]晴天\n[00:02.00]line"));
    EXPECT_EQ(m.genre, QStringLiteral("Jazz"));
    EXPECT_EQ(m.year, QDate(2004, 1, 1).startOfDay());
    EXPECT_EQ(m.trackNumber, 5);
    EXPECT_EQ(m.trackTotal, 12);
    EXPECT_EQ(m.discNumber, 1);
    EXPECT_EQ(m.discTotal, 2);
    ASSERT_TRUE(m.picture);
    EXPECT_EQ(*m.picture, (Picture { jpeg, QStringLiteral("image/jpeg"), PictureType::coverFront }));
}

TEST(Mp4, ItemEdgeCases)
{
    // The second track item has number 0 and total 13: zero leaves the earlier 5 alone, while 13
    // replaces 12. The title's lone 0xE9 is not valid UTF-8 and must come out as its Latin-1
    // letter. Two bytes are too short to hold a disc number.
    auto m = mp4(ilstFile(item("trkn", 0, bytes({ 0, 0, 0, 5, 0, 12, 0, 0 }))
        + item("trkn", 0, bytes({ 0, 0, 0, 0, 0, 13, 0, 0 })) + item("covr", 13, "not a picture")
        + text("day", "2004-05-03T10:00:00Z") + text("lyr", "") + text("nam", "caf\xE9")
        + item("disk", 0, bytes({ 0, 0 }))));
    EXPECT_EQ(m.trackNumber, 5);
    EXPECT_EQ(m.trackTotal, 13);
    ASSERT_TRUE(m.picture);
    EXPECT_EQ(m.picture->mimetype, QString());
    EXPECT_EQ(m.year, QDate(2004, 1, 1).startOfDay());
    EXPECT_EQ(m.lyrics, QString());
    // Empty lyrics count as present, which is different from having no lyrics item.
    EXPECT_TRUE(m.lyrics.has_value());
    EXPECT_EQ(m.title, QStringLiteral("caf\u00E9"));
    EXPECT_EQ(m.discNumber, std::nullopt);

    m = mp4(ilstFile(freeform("iTunes_CDDB_TrackNumber", "7") + text("day", "circa")));
    EXPECT_EQ(m.trackNumber, 7);
    EXPECT_EQ(m.year, std::nullopt);
}

TEST(Mp4, MovieHeaderAndSampleEntry)
{
    // The sample rate is 16.16 fixed point, so 44100 sits in the upper half of its 32 bits, 24
    // bytes into the entry body.
    const QByteArray entry = atom("mp4a",
        QByteArray(6, '\0') + be16(1) + QByteArray(8, '\0') + be16(2) + be16(16) + be16(0) + be16(0)
            + be32(44100u << 16) + atom("esds", QByteArray(20, '\0')));
    const QByteArray stsd = atom("stsd", be32(0) + be32(1) + entry);
    const QByteArray trak = atom("trak", atom("mdia", atom("minf", atom("stbl", stsd))));
    auto m = mp4(ilstFile(text("lyr", "L"), mvhdV0(1000, 215000) + trak));
    EXPECT_EQ(m.duration, 215s);
    EXPECT_EQ(m.sampleRate, 44100);
    EXPECT_EQ(m.lyrics, QStringLiteral("L"));

    m = mp4(ilstFile(text("lyr", "L"), mvhdV1(44100, 44100ull * 3600 * 10)));
    EXPECT_EQ(m.duration, 36000s);
    // A timescale of 0 cannot divide the units, so the duration stays unset while the other tags
    // survive.
    m = mp4(ilstFile(text("lyr", "L"), mvhdV0(0, 215000)));
    EXPECT_EQ(m.duration, std::nullopt);
    EXPECT_EQ(m.lyrics, QStringLiteral("L"));
}

TEST(Mp4, AtomSizes)
{
    const QByteArray ftyp = atom("ftyp", QByteArray("M4A ") + be32(0) + "M4A isom");
    // Cutting off the leading ftyp leaves just the movie atom, ready to be placed after other
    // atoms; this holds only while ftyp above is as long as the one mp4File writes.
    const QByteArray lyrics = ilstFile(text("lyr", "L")).sliced(ftyp.size());

    // Media data before the movie atom is skipped by its size, also a 64-bit size.
    EXPECT_EQ(mp4(ftyp + atom("mdat", QByteArray(5000, '\x55')) + lyrics).lyrics, QStringLiteral("L"));
    // Size 1 announces a 64-bit size after the name, which counts the 16 header bytes as well as
    // the 300 of data.
    EXPECT_EQ(
        mp4(ftyp + be32(1) + "mdat" + be64(16 + 300) + QByteArray(300, '\x55') + lyrics).lyrics, QStringLiteral("L"));
    // Size 0 runs to the end of the parent.
    EXPECT_EQ(mp4(ftyp + be32(0) + lyrics.sliced(4)).lyrics, QStringLiteral("L"));
    // Sizes 2 to 7 stop the walk, keeping what was read.
    EXPECT_EQ(mp4(ftyp + lyrics + be32(5) + "junk" + lyrics).lyrics, QStringLiteral("L"));
    // Here the bad size comes before the movie atom, so nothing has been read when the walk stops.
    EXPECT_EQ(mp4(ftyp + be32(5) + "free" + lyrics).lyrics, std::nullopt);
    // An item claiming more than its parent is held to the parent.
    QByteArray overlong = ilstFile(text("gen", "G") + be32(0x7FFFFFF0) + copyrightSign + "nam" + dataAtom(1, "N"));
    const auto m = mp4(overlong + atom("free", QByteArray(20, '\0')));
    EXPECT_EQ(m.genre, QStringLiteral("G"));
    EXPECT_EQ(m.title, QStringLiteral("N"));
}

TEST(Mp4, DeeplyNestedContainersAreBounded)
{
    QByteArray nested = text("lyr", "deep");
    // Each pass adds one 8-byte header, putting the item 5000 levels down; the parse has to return
    // without exhausting the stack.
    for (int i = 0; i < 5000; ++i)
        nested = atom("moov", nested);
    EXPECT_EQ(mp4(mp4File(nested)).lyrics, std::nullopt);
}
