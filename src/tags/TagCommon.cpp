/*
 * Low-level tools the tag readers build on: bounded access to bytes, integers of either byte
 * order, and lenient or strict decoding of text, Base64, dates and pictures. TagFile serves a
 * device through a small window, while ByteReader steps through bytes already in memory. Failures
 * come in two forms: TagReadError where a file or a layout cannot be read, and an empty optional
 * where a single value is bad, so callers decide how much to give up.
 */
#include "TagCommon.h"

#include <QDate>
#include <QIODevice>
#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <limits>

// Codes outside 1 to 20, zero included, become "other", so the enum never receives an unknown
// value from a file.
PictureType pictureTypeFromCode(std::uint32_t code)
{
    if (code >= 1 && code <= 20)
        return static_cast<PictureType>(code);
    return PictureType::other;
}

// Layout: type, MIME length and text, description length and text, 16 bytes of image dimensions
// and colour figures, data length and data. A length that exceeds the block raises TagReadError
// from the reader, so no partial picture is returned.
Picture decodePictureBlock(const QByteArray& block)
{
    ByteReader reader(block);
    Picture picture;
    picture.pictureType = pictureTypeFromCode(reader.u32be());
    // Lengths are unsigned 32-bit values and widen to qint64 when passed on, so a huge one fails
    // the bounds check instead of turning negative.
    const std::uint32_t mimeLength = reader.u32be();
    picture.mimetype = decodeLatin1(reader.take(mimeLength));
    const std::uint32_t descriptionLength = reader.u32be();
    reader.skip(descriptionLength);
    reader.skip(16);
    const std::uint32_t dataLength = reader.u32be();
    picture.bytes = reader.take(dataLength);
    return picture;
}

// Judges by the leading bytes, not by a declared type. An unknown format gives a null string.
QString imageMimeTypeOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // "RIFF" also starts other formats, such as WAV; the name at offset 8, behind the four size
    // bytes, settles it.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (bytes.startsWith("BM"))
        return QStringLiteral("image/bmp");
    return QString();
}

// The length is taken once and bounds later reads. The device is held by reference and must
// outlive this object.
TagFile::TagFile(QIODevice& device)
    : m_device(device)
{
    m_length = device.size();
    if (m_length < 0)
        throw TagReadError("the file has no length");
}

void TagFile::setPosition(qint64 position)
{
    if (position < 0)
        throw TagReadError("negative file position");
    // A position beyond the end is accepted; the next read then gives no bytes.
    m_position = position;
}

QByteArray TagFile::readFromDevice(qint64 position, qint64 count)
{
    // Skips the seek when the device already stands at the right place, as it does in sequential
    // reading.
    if (m_device.pos() != position && !m_device.seek(position))
        throw TagReadError("seek failed");
    QByteArray bytes(count, Qt::Uninitialized);
    const qint64 got = m_device.read(bytes.data(), count);
    if (got < 0)
        throw TagReadError("read failed");
    // The device may deliver less than asked; the array shrinks so that no uninitialised bytes
    // reach the caller.
    bytes.resize(got);
    return bytes;
}

// Gives up to count bytes and advances by what was delivered. Reaching the end is no error, so
// callers that need a full field must check the size.
QByteArray TagFile::read(qint64 count)
{
    constexpr qint64 windowSize = 4096;
    // Capping the count at what is left of the file also caps the memory: an absurd length from a
    // damaged header cannot allocate more than the file holds.
    const qint64 wanted = std::clamp<qint64>(count, 0, std::max<qint64>(remaining(), 0));
    if (wanted == 0)
        return QByteArray();
    const qint64 offset = m_position - m_windowStart;
    // True when the request is not wholly inside the window. With a window of 4096 bytes from
    // 1000, 8 bytes at 5090 would end at offset 4098, so a new window is loaded from 5090.
    if (offset < 0 || offset + wanted > m_window.size()) {
        // Large bodies go straight to the caller and leave the window as it was.
        if (wanted >= windowSize) {
            QByteArray bytes = readFromDevice(m_position, wanted);
            m_position += bytes.size();
            return bytes;
        }
        m_windowStart = m_position;
        m_window = readFromDevice(m_position, std::min(windowSize, remaining()));
    }
    const qint64 start = m_position - m_windowStart;
    // A freshly loaded window can still be shorter than wanted if the device delivered less.
    const qint64 available = std::min<qint64>(wanted, m_window.size() - start);
    m_position += available;
    return m_window.mid(start, available);
}

// Returns int so that -1 for "no byte" stays distinct from the byte value 255.
int TagFile::readByte()
{
    const QByteArray one = read(1);
    return one.isEmpty() ? -1 : static_cast<std::uint8_t>(one[0]);
}

// Gatekeeper for the reading methods below: each calls it before touching m_bytes or the offset,
// so a failed read leaves the offset unchanged. Comparing with the bytes left avoids a sum that
// could overflow.
void ByteReader::need(qint64 count) const
{
    if (count < 0 || count > remaining())
        throw TagReadError("field beyond the end of its data");
}

void ByteReader::skip(qint64 count)
{
    need(count);
    m_offset += count;
}

QByteArray ByteReader::take(qint64 count)
{
    need(count);
    const QByteArray part = m_bytes.mid(m_offset, count);
    m_offset += count;
    return part;
}

// Like take, but without a copy: the view points into m_bytes and must not be used after those
// bytes are gone.
QByteArrayView ByteReader::view(qint64 count)
{
    need(count);
    const QByteArrayView part = QByteArrayView(m_bytes).sliced(m_offset, count);
    m_offset += count;
    return part;
}

std::uint8_t ByteReader::u8()
{
    need(1);
    return static_cast<std::uint8_t>(m_bytes[m_offset++]);
}

std::uint16_t ByteReader::u16be()
{
    need(2);
    const auto value = readU16be(m_bytes.constData() + m_offset);
    m_offset += 2;
    return value;
}

std::uint32_t ByteReader::u32be()
{
    need(4);
    const auto value = readU32be(m_bytes.constData() + m_offset);
    m_offset += 4;
    return value;
}

std::uint64_t ByteReader::u64be()
{
    need(8);
    const auto value = readU64be(m_bytes.constData() + m_offset);
    m_offset += 8;
    return value;
}

std::uint32_t ByteReader::u32le()
{
    need(4);
    const auto value = readU32le(m_bytes.constData() + m_offset);
    m_offset += 4;
    return value;
}

// The free read functions check no bounds; the caller must know that enough bytes follow data.
std::uint16_t readU16be(const char* data)
{
    // Read as unsigned bytes: a plain char may be signed, and a byte such as 0xAC would then spoil
    // the higher bits.
    const auto* b = reinterpret_cast<const std::uint8_t*>(data);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t readU32be(const char* data)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(data);
    // Widened before the shift, since a top byte of 0x80 or more shifted by 24 would overflow an
    // int.
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

std::uint64_t readU64be(const char* data)
{
    return (std::uint64_t(readU32be(data)) << 32) | readU32be(data + 4);
}

std::uint32_t readU32le(const char* data)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(data);
    return (std::uint32_t(b[3]) << 24) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[1]) << 8) | b[0];
}

// Reads a whole text as a decimal or "0x" number with an optional sign and outer blanks. " -12 "
// gives -12 and "0x1F" gives 31. Empty text, a foreign character as in "3/12", and overflow give
// none.
std::optional<qint64> parseTagIntegerLeniently(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // At least one character must follow the prefix; a bare "0x" stays decimal and fails at the
    // "x".
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulated as a negative number so that the smallest value fits too.
    qint64 value = 0;
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (const QChar c : text) {
        int digit = -1;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Tests value * base - digit against the limit without computing it. Division rounds
        // toward zero, which is up for negative numbers, so the smallest value itself still
        // passes.
        if (value < (limit + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // The smallest value has no positive counterpart: 9223372036854775808 is refused, while
        // the same digits with a minus sign are accepted.
        if (value == limit)
            return std::nullopt;
        value = -value;
    }
    return value;
}

// For callers that treat a bad number as a broken field and want an exception instead of an empty
// result.
qint64 parseTagInteger(QStringView text)
{
    const auto value = parseTagIntegerLeniently(text);
    if (!value)
        throw TagReadError("not an integer");
    return *value;
}

namespace {

// Decodes one UTF-8 sequence at bytes[i]; returns the code point and advances i, or
// −1 (advancing past the first byte) when the sequence is malformed.
char32_t nextUtf8(QByteArrayView bytes, qsizetype& i, bool& ok)
{
    // The caller must make sure that i is inside bytes. A malformed sequence sets ok to false and
    // yields the replacement character U+FFFD.
    const auto b0 = static_cast<std::uint8_t>(bytes[i]);
    ok = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // C0 and C1 could only start overlong forms of ASCII, so the range begins at C2; for a like
    // reason F4 is the last lead byte that can stay within Unicode.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        ok = false;
        return 0xFFFD;
    }
    if (i + extra >= bytes.size()) {
        // Fewer continuation bytes than the lead byte announces.
        ++i;
        ok = false;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<std::uint8_t>(bytes[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Moves on by one byte only, so valid characters behind a broken lead byte are kept:
            // in E2 41 42 the letters A and B survive.
            ++i;
            ok = false;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits. C3 A9 starts with 3 and becomes 3 * 64 + 41 = 233,
        // the letter é.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80 for zero, as well as values beyond Unicode and
    // surrogates, which have no place in UTF-8.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        ok = false;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

void appendCodePoint(QString& out, char32_t cp)
{
    // QString holds UTF-16, so a code point above U+FFFF takes two units.
    if (cp >= 0x10000) {
        out.append(QChar::highSurrogate(cp));
        out.append(QChar::lowSurrogate(cp));
    } else {
        out.append(QChar(static_cast<char16_t>(cp)));
    }
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<std::uint8_t>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// Gives none at the first malformed sequence, which lets a caller fall back to another encoding.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    // Pure ASCII reads the same in Latin-1 and UTF-8, so the common case skips the decoding loop.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString out;
    // Enough for any input: no UTF-8 sequence gives more UTF-16 units than it has bytes.
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        bool ok = true;
        const char32_t cp = nextUtf8(bytes, i, ok);
        if (!ok)
            return std::nullopt;
        appendCodePoint(out, cp);
    }
    return out;
}

QString decodeUtf8Lenient(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        bool ok = true;
        // ok is ignored here: the returned U+FFFD marks the damaged place and decoding continues.
        appendCodePoint(out, nextUtf8(bytes, i, ok));
    }
    return out;
}

QString decodeLatin1(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes);
}

// Missing padding is accepted, but padding that is present must be right: at most two "=" and a
// total length divisible by four. Blanks and line breaks count as foreign characters and give
// none.
std::optional<QByteArray> decodeBase64(QByteArrayView text)
{
    static constexpr auto values = [] {
        std::array<std::uint8_t, 256> table {};
        table.fill(0x80);
        constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::uint8_t i = 0; i < 64; ++i)
            table[static_cast<std::uint8_t>(alphabet[i])] = i;
        return table;
    }();
    qsizetype length = text.size();
    while (length > 0 && text[length - 1] == '=')
        --length;
    const qsizetype padding = text.size() - length;
    if (padding > 2 || (padding > 0 && text.size() % 4 != 0))
        return std::nullopt;
    // A last group of two or three characters gives one or two bytes; of one, none.
    const qsizetype tail = length % 4;
    const qsizetype whole = length - tail;
    // Seven characters make one whole group and a tail of three: 3 + 2 = 5 bytes.
    QByteArray out(whole / 4 * 3 + std::max<qsizetype>(tail - 1, 0), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    // Every byte outside the alphabet maps to a value with bit 7 set.
    std::uint32_t invalid = 0;
    for (qsizetype i = 0; i < whole; i += 4) {
        const std::uint32_t a = values[in[i]], b = values[in[i + 1]], c = values[in[i + 2]], d = values[in[i + 3]];
        // Errors are gathered and tested once after the loops, which keeps a branch out of the
        // inner loop. Output spoiled by a foreign character is discarded there.
        invalid |= a | b | c | d;
        // Four values of six bits make 24 bits, or three bytes: "TWFu" is 19, 22, 5, 46 and gives
        // 4D 61 6E, "Man".
        const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
        *o++ = static_cast<std::uint8_t>(group >> 16);
        *o++ = static_cast<std::uint8_t>(group >> 8);
        *o++ = static_cast<std::uint8_t>(group);
    }
    std::uint32_t group = 0;
    for (qsizetype i = whole; i < length; ++i) {
        invalid |= values[in[i]];
        group = group << 6 | values[in[i]];
    }
    // Two characters carry 12 bits and three carry 18; the shifts drop the 4 or 2 surplus bits at
    // the end.
    if (tail == 2) {
        *o++ = static_cast<std::uint8_t>(group >> 4);
    } else if (tail == 3) {
        *o++ = static_cast<std::uint8_t>(group >> 10);
        *o++ = static_cast<std::uint8_t>(group >> 2);
    }
    if (invalid & 0x80)
        return std::nullopt;
    return out;
}

// Accepts a date with or without dashes, an optional time down to fractions of a second, and an
// optional zone. A date is required down to the day, so "2004" alone gives none.
std::optional<QDateTime> parseIsoDateTime(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4,6})-?(\\d{2})-?(\\d{2})"
                       "(?:[T ](\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,](\\d+))?)?)?)?"
                       "\\s*(Z|[+-]\\d{2}(?::?\\d{2})?)?\\s*$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    // The pattern checks only the digits; month 13 or 30 February is caught here, and hour 25 by
    // the time check below.
    if (!date.isValid())
        return std::nullopt;
    int msec = 0;
    if (match.hasCaptured(7)) {
        // Padded and cut to three digits, so that ".5" means 500 ms and ".123456" means 123 ms.
        const QString fraction = (match.captured(7) + QStringLiteral("00")).left(3);
        msec = fraction.toInt();
    }
    const QTime time(match.hasCaptured(4) ? match.capturedView(4).toInt() : 0,
        match.hasCaptured(5) ? match.capturedView(5).toInt() : 0,
        match.hasCaptured(6) ? match.capturedView(6).toInt() : 0, msec);
    if (!time.isValid())
        return std::nullopt;
    // Without a zone the text is taken as local time.
    if (!match.hasCaptured(8))
        return QDateTime(date, time);
    const QStringView zone = match.capturedView(8);
    if (zone == u"Z")
        return QDateTime(date, time, QTimeZone(0));
    const int sign = zone.front() == u'-' ? -1 : 1;
    // Removing the colon brings "+05:30" and "+0530" to the same digits; both give 19800 seconds.
    // "-03" has no minutes and gives -10800.
    const QString digits = zone.mid(1).toString().remove(u':');
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
}

QDateTime startOfYear(qint64 year)
{
    // QDate takes an int, so a larger year from a tag must be refused before the cast cuts it down
    // to some other year.
    if (year < std::numeric_limits<int>::min() || year > std::numeric_limits<int>::max())
        return QDateTime();
    const QDate date(static_cast<int>(year), 1, 1);
    // Midnight of 1 January in local time. A year QDate does not know, such as 0, gives an invalid
    // result that callers must test for.
    return date.isValid() ? date.startOfDay() : QDateTime();
}
