/*
 * Exercises the small decoding helpers directly, without a whole tag around them. They report bad
 * input in two ways: picture blocks, strict integers and negative file positions throw
 * TagReadError, whereas lenient integers, strict UTF-8 and Base64 return an empty optional. The
 * cases therefore sit mostly at boundaries, where a value is just accepted or just refused.
 */
#include "TagBytes.h"

#include <gtest/gtest.h>

using namespace tagbytes;

TEST(Pictures, TypeCodes)
{
    EXPECT_EQ(pictureTypeFromCode(0), PictureType::other);
    EXPECT_EQ(pictureTypeFromCode(3), PictureType::coverFront);
    EXPECT_EQ(pictureTypeFromCode(20), PictureType::publisherStudioLogotype);
    // Code 20 is the last one with its own type; anything above falls back to other.
    EXPECT_EQ(pictureTypeFromCode(21), PictureType::other);
    EXPECT_EQ(pictureTypeFromCode(0xFFFFFFFF), PictureType::other);
}

TEST(Pictures, BlockFieldsAndBounds)
{
    // The empty MIME type and 77-byte description show that the fields are found by their stored
    // lengths, not at fixed offsets.
    const auto picture = decodePictureBlock(pictureBlock(4, "", QByteArray(77, 'd'), "DATA"));
    EXPECT_EQ(picture.mimetype, QString());
    EXPECT_EQ(picture.bytes, QByteArray("DATA"));
    EXPECT_EQ(picture.pictureType, PictureType::coverBack);

    const QByteArray good = pictureBlock(3, "image/jpeg", "d", "0123456789");
    // Cuts the block at each length from 0 to one byte short, so a missing end is caught in
    // whichever field it falls.
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(decodePictureBlock(good.first(cut)), TagReadError) << cut;
    QByteArray hugeMime = good;
    // Offset 4 is the MIME length. A value this near the 32-bit limit would turn negative or wrap
    // if handled in 32-bit arithmetic.
    hugeMime.replace(4, 4, be32(0xFFFFFFF0));
    EXPECT_THROW(decodePictureBlock(hugeMime), TagReadError);
}

TEST(NumberTexts, StrictAndLenient)
{
    // Outer spaces, a sign and a 0x prefix are accepted, so "-0x10" is -16. The lowest 64-bit
    // value must parse although its magnitude has no positive counterpart; one past the highest
    // must not.
    const std::initializer_list<std::pair<const char*, std::optional<qint64>>> cases { { "12", 12 }, { " 12 ", 12 },
        { "+7", 7 }, { "-7", -7 }, { "0x1F", 31 }, { "-0x10", -16 }, { "", std::nullopt }, { "  ", std::nullopt },
        { "1 2", std::nullopt }, { "12a", std::nullopt }, { "0x", std::nullopt },
        { "9223372036854775807", 9223372036854775807 }, { "9223372036854775808", std::nullopt },
        { "-9223372036854775808", std::numeric_limits<qint64>::min() } };
    for (const auto& [text, expected] : cases) {
        const QString value = QString::fromLatin1(text);
        EXPECT_EQ(parseTagIntegerLeniently(value), expected) << text;
        if (expected) {
            EXPECT_EQ(parseTagInteger(value), *expected) << text;
        } else {
            EXPECT_THROW(parseTagInteger(value), TagReadError) << text;
        }
    }
}

TEST(TagFileReads, NeverMoreThanRemains)
{
    QByteArray data("0123456789");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TagFile file(buffer);
    file.setPosition(8);
    // Adding this count to position 8 would overflow, so the read has to be limited by the two
    // bytes left.
    EXPECT_EQ(file.read(std::numeric_limits<qint64>::max()), QByteArray("89"));
    EXPECT_EQ(file.readByte(), -1);
    // Moving past the end is allowed and simply leaves nothing to read; only a negative position
    // throws.
    file.setPosition(1000);
    EXPECT_TRUE(file.read(5).isEmpty());
    file.setPosition(3);
    EXPECT_EQ(file.readByte(), '3');
    EXPECT_EQ(file.position(), 4);
    EXPECT_THROW(file.setPosition(-1), TagReadError);
}

TEST(Utf8, StrictRejectsWhatLenientReplaces)
{
    // In order: an overlong form, an encoded surrogate, a code point above U+10FFFF, a cut-off
    // sequence and a lone continuation byte.
    for (const QByteArray& bad : { QByteArray("\xC0\xAF"), QByteArray("\xED\xA0\x80"), QByteArray("\xF4\x90\x80\x80"),
             QByteArray("\xE6\x99"), QByteArray("\x80") }) {
        EXPECT_EQ(decodeUtf8Strict(bad), std::nullopt) << bad.toHex().constData();
        EXPECT_TRUE(decodeUtf8Lenient(bad).contains(QChar(QChar::ReplacementCharacter)));
    }
    // A leading byte order mark is kept as a character, not stripped.
    EXPECT_EQ(decodeUtf8Strict("\xEF\xBB\xBF\xE6\x99\xB4"), QStringLiteral("\uFEFF晴"));
    EXPECT_EQ(decodeUtf8Strict("\xF0\x9F\x92\xB5"), QStringLiteral("\U0001F4B5"));
}

TEST(Base64, AcceptsAndRejectsWhatQtsStrictDecoderDoes)
{
    // Every text of up to six characters over letters, both extra symbols, padding
    // and a few bytes outside the alphabet.
    const QByteArray alphabet("AQz+/=!- \n");
    QList<QByteArray> texts { QByteArray() };
    for (qsizetype from = 0; texts.back().size() < 6;) {
        // The range is fixed before appending, so each pass extends only the texts of the previous
        // length. Ten symbols up to length six give 1,111,111 texts.
        const qsizetype to = texts.size();
        for (qsizetype i = from; i < to; ++i) {
            for (const char c : alphabet)
                texts.append(texts[i] + c);
        }
        from = to;
    }
    int differing = 0;
    for (const QByteArray& text : texts) {
        const auto theirs = QByteArray::fromBase64Encoding(
            QByteArray(text), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        const auto ours = decodeBase64(text);
        if (ours.has_value() != bool(theirs) || (ours && *ours != theirs.decoded)) {
            EXPECT_LT(++differing, 5) << '"' << text.constData() << '"';
        }
    }
    EXPECT_EQ(differing, 0);

    QByteArray data;
    // As 151 is odd, each run of 256 covers all byte values, and i / 256 shifts the pattern from
    // one run to the next.
    for (int i = 0; i < 3000; ++i)
        data.append(char(i * 151 + i / 256));
    // Sizes 1, 2 and 3 need two, one and no padding characters; both padded and unpadded forms
    // must decode.
    for (const qsizetype size : { 1, 2, 3, 255, 256, 3000 }) {
        EXPECT_EQ(decodeBase64(data.first(size).toBase64()), data.first(size)) << size;
        EXPECT_EQ(decodeBase64(data.first(size).toBase64(QByteArray::OmitTrailingEquals)), data.first(size)) << size;
    }
}
