/*
 * Parses an ID3v2 tag of version 2.2, 2.3 or 2.4 into a metadata record. The tag is loaded whole,
 * stripped of tag-wide unsynchronisation and any extended header, then walked frame by frame. Each
 * wanted frame has its extra header fields removed and its body inflated if compressed before it
 * is decoded into the record. TagReadError signals malformed data and is caught close to where it
 * arises, so one bad field seldom costs the others. The audio is consulted for a duration only
 * after the walk, and only if the tag gave none.
 */
#include "Id3Reader.h"

#include "MpegDuration.h"

#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

// Inflates a zlib stream while bounding the memory it may use. A positive expected size that fits
// under the limit becomes the new limit, so longer output is refused while shorter output is
// accepted. Zero or -1 leaves the caller's limit in force.
std::optional<QByteArray> inflateFrame(const QByteArray& compressed, qint64 expected, qint64 limit)
{
    if (expected > limit)
        return std::nullopt;
    if (expected > 0)
        limit = expected;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // One byte more than allowed is offered, so that excess output can be told from an exact
        // fit. With a limit of 100 the first chunk is 101 bytes: filling all of it proves the
        // stream is too long, while 100 bytes still pass.
        const qsizetype chunk = std::min<qint64>(64 * 1024, limit - out.size() + 1);
        if (chunk <= 0)
            break;
        const qsizetype before = out.size();
        out.resize(before + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        // Trims the buffer to what zlib really wrote, since the next round appends at its end and
        // the limit check uses its size.
        out.resize(before + chunk - stream.avail_out);
        if (out.size() > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    // Only a stream that reached its own end counts. Truncated input stops with Z_BUF_ERROR and
    // yields nothing, not a partial text.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// Joins the low seven bits of each byte into a 28-bit number and ignores the top bits. The bytes
// 00 00 02 01 give 2 * 128 + 1 = 257.
qint64 synchsafe(std::uint32_t raw)
{
    return ((raw >> 24) & 0x7F) << 21 | ((raw >> 16) & 0x7F) << 14 | ((raw >> 8) & 0x7F) << 7 | (raw & 0x7F);
}

// Builds the string unit by unit so that damage stays local: a surrogate without its partner
// becomes one replacement character, and so does an odd byte at the end.
QString decodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    QString out;
    out.reserve(bytes.size() / 2 + 1);
    const qsizetype units = bytes.size() / 2;
    const auto unitAt = [&](qsizetype i) {
        const auto a = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto b = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        return static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b));
    };
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unitAt(i + 1))) {
            out.append(QChar(u));
            out.append(QChar(unitAt(i + 1)));
            // The low half was consumed together with the high one and must not be seen again as a
            // lone surrogate.
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(QChar(u));
        }
    }
    if (bytes.size() % 2)
        out.append(QChar(QChar::ReplacementCharacter));
    return out;
}

// With final, the text is cut at a terminator: the first zero byte in the single-byte encodings
// and UTF-8, the last aligned zero pair in UTF-16. With whole, every byte handed in is decoded,
// which suits callers that have already split the fields.
enum class TextEnd { final, whole };

// Decodes text in one of the four ID3v2 encodings. UTF-16 with a mark picks its byte
// order from the mark; without one it is little-endian.
QString decodeEncoded(QByteArrayView bytes, int encoding, TextEnd end, bool lenientUtf8 = false)
{
    switch (encoding) {
    case 0:
    case 3: {
        if (end == TextEnd::final) {
            const qsizetype zero = bytes.indexOf('\0');
            if (zero >= 0)
                bytes = bytes.first(zero);
        }
        if (encoding == 0)
            return decodeLatin1(bytes);
        if (lenientUtf8)
            return decodeUtf8Lenient(bytes);
        const auto text = decodeUtf8Strict(bytes);
        if (!text)
            throw TagReadError("malformed UTF-8");
        return *text;
    }
    case 1:
    case 2: {
        if (end == TextEnd::final) {
            // Starts at the last complete unit and moves on even offsets, so two zero bytes
            // belonging to neighbouring characters are not taken for a terminator. For 7 bytes the
            // offsets tried are 4, 2 and 0.
            for (qsizetype i = (bytes.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2) {
                if (bytes[i] == 0 && bytes[i + 1] == 0) {
                    bytes = bytes.first(i);
                    break;
                }
            }
        }
        // Encoding 2 is big-endian and is not examined for a byte order mark.
        bool littleEndian = encoding == 1;
        if (encoding == 1 && bytes.size() >= 2) {
            const auto b0 = static_cast<std::uint8_t>(bytes[0]);
            const auto b1 = static_cast<std::uint8_t>(bytes[1]);
            if (b0 == 0xFF && b1 == 0xFE) {
                bytes = bytes.sliced(2);
            } else if (b0 == 0xFE && b1 == 0xFF) {
                littleEndian = false;
                bytes = bytes.sliced(2);
            }
        }
        return decodeUtf16(bytes, littleEndian);
    }
    default:
        throw TagReadError("unknown text encoding");
    }
}

// The length of a terminated string starting at offset, and where the next field begins.
std::pair<qsizetype, qsizetype> findTerminator(QByteArrayView bytes, qsizetype offset, int encoding)
{
    // Steps in whole units from the offset. For 41 00 00 00 starting at 4, the pair at 5 is passed
    // over and the one at 6 matches, giving length 2 and next field 8. A plain byte search would
    // have split the letter.
    if (encoding == 1 || encoding == 2) {
        for (qsizetype i = offset; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == 0 && bytes[i + 1] == 0)
                return { i - offset, i + 2 };
        }
    } else {
        const qsizetype zero = bytes.indexOf('\0', offset);
        if (zero >= 0)
            return { zero - offset, zero + 1 };
    }
    throw TagReadError("string without terminator");
}

using TextField = std::optional<QString> Mp3Metadata::*;

// Ties a frame identifier to the record field that receives its text, so plain text frames need no
// branch of their own.
struct TextFrame
{
    const char* id;
    TextField field;
};

// A row here is enough for a frame to be both accepted by isDecodedFrame and stored by
// applyId3Frame. The array size has to match the number of rows, as a spare element would hold a
// null identifier.
constexpr std::array<TextFrame, 32> textFrames { {
    { "TALB", &Mp3Metadata::album },
    { "TBPM", &Mp3Metadata::bpm },
    { "TCOM", &Mp3Metadata::composer },
    { "TCOP", &Mp3Metadata::copyrightMessage },
    { "TDAT", &Mp3Metadata::date },
    { "TDLY", &Mp3Metadata::playlistDelay },
    { "TENC", &Mp3Metadata::encodedBy },
    { "TEXT", &Mp3Metadata::textWriter },
    { "TFLT", &Mp3Metadata::fileType },
    { "TIME", &Mp3Metadata::time },
    { "TIT1", &Mp3Metadata::contentGroupDescription },
    { "TIT2", &Mp3Metadata::songName },
    { "TIT3", &Mp3Metadata::subtitle },
    { "TKEY", &Mp3Metadata::initialKey },
    { "TLAN", &Mp3Metadata::languages },
    { "TMED", &Mp3Metadata::mediatype },
    { "TOAL", &Mp3Metadata::originalAlbum },
    { "TOFN", &Mp3Metadata::originalFilename },
    { "TOLY", &Mp3Metadata::originalTextWriter },
    { "TOPE", &Mp3Metadata::originalArtist },
    { "TOWN", &Mp3Metadata::fileOwner },
    { "TPE1", &Mp3Metadata::leadPerformer },
    { "TPE2", &Mp3Metadata::bandOrOrchestra },
    { "TPE3", &Mp3Metadata::conductor },
    { "TPE4", &Mp3Metadata::interpreted },
    { "TPUB", &Mp3Metadata::publisher },
    { "TRDA", &Mp3Metadata::recordingDates },
    { "TRSN", &Mp3Metadata::internetRadioStationName },
    { "TRSO", &Mp3Metadata::internetRadioStationOwner },
    { "TSIZ", &Mp3Metadata::size },
    { "TSRC", &Mp3Metadata::isrc },
    { "TSSE", &Mp3Metadata::encoderSoftware },
} };

const TextFrame* findTextFrame(QStringView id)
{
    for (const TextFrame& frame : textFrames) {
        if (id == QLatin1StringView(frame.id))
            return &frame;
    }
    return nullptr;
}

// Frames with their own branch in applyId3Frame. An identifier missing from this list is skipped
// by walkFrames in a whole-record read, so its branch would never run.
constexpr std::array<const char*, 8> otherDecodedFrames { "TORY", "TDRC", "TYER", "TLEN", "TRCK", "TPOS", "TCON",
    "TXXX" };

// Lyrics have a separate ceiling from the other frames; inflateFrame enforces whichever is
// returned.
qint64 inflateLimit(QStringView id)
{
    return id == u"USLT" ? maxInflatedId3Lyrics : maxInflatedId3Text;
}

bool isDecodedFrame(QStringView id)
{
    if (id == u"USLT" || findTextFrame(id))
        return true;
    return std::any_of(otherDecodedFrames.begin(), otherDecodedFrames.end(),
        [&](const char* known) { return id == QLatin1StringView(known); });
}

// The three-character frames of version 2.2 under their later names.
QString id3v22FrameName(QByteArrayView id)
{
    static const QHash<QByteArray, QString> names = [] {
        const std::array<std::pair<const char*, const char*>, 37> pairs { {
            { "TAL", "TALB" },
            { "TBP", "TBPM" },
            { "TCM", "TCOM" },
            { "TCO", "TCON" },
            { "TCR", "TCOP" },
            { "TDA", "TDAT" },
            { "TDY", "TDLY" },
            { "TEN", "TENC" },
            { "TXT", "TEXT" },
            { "TFT", "TFLT" },
            { "TIM", "TIME" },
            { "TT1", "TIT1" },
            { "TT2", "TIT2" },
            { "TT3", "TIT3" },
            { "TKE", "TKEY" },
            { "TLA", "TLAN" },
            { "TLE", "TLEN" },
            { "TMT", "TMED" },
            { "TOT", "TOAL" },
            { "TOF", "TOFN" },
            { "TOL", "TOLY" },
            { "TOA", "TOPE" },
            { "TOR", "TORY" },
            { "TP1", "TPE1" },
            { "TP2", "TPE2" },
            { "TP3", "TPE3" },
            { "TP4", "TPE4" },
            { "TPA", "TPOS" },
            { "TPB", "TPUB" },
            { "TRK", "TRCK" },
            { "TRD", "TRDA" },
            { "TSI", "TSIZ" },
            { "TRC", "TSRC" },
            { "TSS", "TSSE" },
            { "TYE", "TYER" },
            { "TXX", "TXXX" },
            { "ULT", "USLT" },
        } };
        QHash<QByteArray, QString> map;
        for (const auto& [old, current] : pairs)
            map.insert(QByteArray(old), QString::fromLatin1(current));
        return map;
    }();
    // An unknown identifier gives an empty name, which walkFrames treats as a frame to skip.
    return names.value(id.toByteArray());
}

// Whether a frame ending at `end` is followed by what may follow a frame: the end of
// the tag, another frame's identifier, or padding up to the end.
bool endsAtFrameBoundary(const QByteArray& tag, qint64 end)
{
    // Guards the slice below. An end equal to the tag size passes, leaves nothing over and counts
    // as a boundary.
    if (end > tag.size())
        return false;
    const QByteArrayView rest = QByteArrayView(tag).sliced(end);
    const auto isIdChar = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    if (rest.size() >= 4 && std::all_of(rest.begin(), rest.begin() + 4, isIdChar))
        return true;
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c == 0; });
}

// Runs one field's decoding; a malformed field leaves that field empty.
template<typename Field, typename Decode> void setOrClear(Field& field, Decode decode)
{
    // Only TagReadError is absorbed. Clearing also removes a value set by an earlier frame of the
    // same kind.
    try {
        field = decode();
    } catch (const TagReadError&) {
        field.reset();
    }
}

} // namespace

// Drops the zero byte that was inserted after each FF. FF 00 E0 becomes FF E0, and FF 00 00
// becomes FF 00 because just one zero is removed per FF. Input without such a pair is returned as
// it is.
QByteArray removeUnsynchronisation(const QByteArray& bytes)
{
    if (!bytes.contains(QByteArrayView("\xFF\x00", 2)))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        if (static_cast<std::uint8_t>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0)
            ++i;
    }
    return out;
}

QString decodeId3Text(const QByteArray& body)
{
    if (body.isEmpty())
        throw TagReadError("empty text frame");
    const int encoding = static_cast<std::uint8_t>(body[0]);
    return decodeEncoded(QByteArrayView(body).sliced(1), encoding, TextEnd::final);
}

QString readUnsyncedLyrics(const QByteArray& body)
{
    // One encoding byte and three language bytes come before the description, so the terminator
    // search at offset 4 needs a fifth byte.
    if (body.size() < 5)
        throw TagReadError("lyrics frame too short");
    const int encoding = static_cast<std::uint8_t>(body[0]);
    // An unknown encoding gives empty lyrics and does not throw, so unlike a damaged frame it
    // replaces lyrics read earlier.
    if (encoding > 3)
        return QString();
    const auto [length, next] = findTerminator(body, 4, encoding);
    Q_UNUSED(length);
    // Decodes what follows the description. UTF-8 is read leniently here, so a bad sequence does
    // not discard the whole lyrics as strict decoding would.
    return decodeEncoded(QByteArrayView(body).sliced(next), encoding, TextEnd::final, true);
}

std::pair<QString, QString> readUserText(const QByteArray& body)
{
    if (body.isEmpty())
        throw TagReadError("empty user text frame");
    const int encoding = static_cast<std::uint8_t>(body[0]);
    if (encoding > 3)
        throw TagReadError("unknown text encoding");
    // The description starts right after the encoding byte, and its terminator separates it from
    // the value.
    const auto [length, next] = findTerminator(body, 1, encoding);
    const QString description = decodeEncoded(QByteArrayView(body).sliced(1, length), encoding, TextEnd::whole);
    const QString value = decodeEncoded(QByteArrayView(body).sliced(next), encoding, TextEnd::whole);
    return { description, value };
}

qint64 parseId3Year(const QString& text)
{
    // Keeps what stands before the first hyphen or, without a hyphen, before the first slash:
    // "2004-05-12" passes "2004" on.
    qsizetype cut = text.indexOf(u'-');
    if (cut < 0)
        cut = text.indexOf(u'/');
    return parseTagInteger(cut < 0 ? QStringView(text) : QStringView(text).first(cut));
}

// Stores one decoded frame body in the record. It runs once per frame in tag order, so a repeated
// text frame overwrites the earlier value while genres accumulate.
void Mp3TagParser::applyId3Frame(const QString& id, const QByteArray& body)
{
    Mp3Metadata& m = m_metadata;
    if (const TextFrame* frame = findTextFrame(id)) {
        setOrClear(m.*(frame->field), [&] { return decodeId3Text(body); });
    } else if (id == u"TORY") {
        setOrClear(m.originalReleaseYear, [&] { return parseId3Year(decodeId3Text(body)); });
    } else if (id == u"TDRC" || id == u"TYER") {
        setOrClear(m.year, [&] { return parseId3Year(decodeId3Text(body)); });
    } else if (id == u"TLEN") {
        // A stored 240 becomes 240000 ms, whereas 240000 is taken as it stands. A negative number
        // throws and so clears the duration.
        setOrClear(m.duration, [&] {
            const qint64 n = parseTagInteger(decodeId3Text(body));
            if (n < 0)
                throw TagReadError("negative length");
            // Some writers store seconds here instead of milliseconds.
            return n >= 1000 ? TagDuration(n) : TagDuration(n * 1000);
        });
    } else if (id == u"TRCK") {
        QString text;
        try {
            text = decodeId3Text(body);
        } catch (const TagReadError&) {
            // An undecodable frame leaves earlier track numbers alone.
            return;
        }
        // "3/12" gives track 3 of 12, but only fills fields that are still empty. A number without
        // a slash replaces the track number.
        if (text.contains(u'/')) {
            if (!m.trackNumber)
                m.trackNumber = parseTagIntegerLeniently(QStringView(text).first(text.indexOf(u'/')));
            if (!m.trackTotal)
                m.trackTotal = parseTagIntegerLeniently(QStringView(text).sliced(text.lastIndexOf(u'/') + 1));
        } else {
            m.trackNumber = parseTagIntegerLeniently(text);
        }
    } else if (id == u"TPOS") {
        setOrClear(m.partOfSet, [&] { return decodeId3Text(body); });
        if (!m.partOfSet)
            return;
        const QString& text = *m.partOfSet;
        static const QRegularExpression numberOfTotal(QStringLiteral("\\d+/\\d+"));
        // "1/2" sets both disc and total. Text without digits on both sides of a slash, such as
        // "1/", goes to the lenient parser and leaves the total untouched.
        if (text.contains(numberOfTotal)) {
            setOrClear(m.discNumber, [&] { return parseTagInteger(QStringView(text).first(text.indexOf(u'/'))); });
            setOrClear(
                m.discTotal, [&] { return parseTagInteger(QStringView(text).sliced(text.lastIndexOf(u'/') + 1)); });
        } else {
            m.discNumber = parseTagIntegerLeniently(text);
        }
    } else if (id == u"TCON") {
        setOrClear(m.contentType, [&] { return decodeId3Text(body); });
        if (!m.contentType)
            return;
        const QString& text = *m.contentType;
        const auto isSeparator = [](QChar c) { return c == u';' || c == u'/' || c == u'|' || c == u','; };
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        // "Rock; Pop" gives two trimmed genres. Pieces are stored as written, with no code lookup,
        // and an empty piece is kept too: "Rock;" adds "Rock" and an empty string.
        if (std::any_of(text.begin(), text.end(), isSeparator)) {
            QStringView rest = text;
            while (m.genres.size() < maxId3Genres) {
                const auto cut = std::find_if(rest.begin(), rest.end(), isSeparator);
                m.genres.append(rest.first(cut - rest.begin()).trimmed().toString());
                if (cut == rest.end())
                    break;
                // Moves past the separator itself; otherwise the next search would stop on it
                // again at once.
                rest = rest.sliced(cut - rest.begin() + 1);
            }
        } else if (const auto match = digits.match(text); match.hasMatch()) {
            bool ok = false;
            const int code = match.capturedView(0).toInt(&ok);
            // "(17)" matches 17 and adds "Rock". A code beyond the table or too large for an int
            // adds an empty genre.
            appendGenre(ok ? id3GenreNames().value(QString::number(code)) : QString());
        } else if (!text.isEmpty()) {
            appendGenre(text);
        }
    } else if (id == u"TXXX") {
        try {
            const auto [description, value] = readUserText(body);
            m.customMetadata.insert(description, value);
        } catch (const TagReadError&) {
        }
    } else if (id == u"USLT") {
        // A damaged lyrics frame keeps the lyrics of an earlier one.
        try {
            m.lyric = readUnsyncedLyrics(body);
        } catch (const TagReadError&) {
        }
    }
}

// The cap applies to the record, not to a single frame, so repeated genre frames cannot exceed it.
void Mp3TagParser::appendGenre(QString genre)
{
    if (m_metadata.genres.size() < maxId3Genres)
        m_metadata.genres.append(std::move(genre));
}

// walkFrames asks this before copying a body, so unwanted frames cost no more than a skip.
bool Mp3TagParser::isWanted(const QString& id) const
{
    // Pictures stay empty in this record, so lyrics and genres are all a result needs.
    if (m_scope == TagScope::resultOnly)
        return id == u"USLT" || id == u"TCON";
    return isDecodedFrame(id);
}

// Consumes one frame header and leaves the reader at the frame's body. None means the walk is
// over, either through padding or because too few bytes remain.
std::optional<Id3FrameHeader> readId3FrameHeader(ByteReader& reader, int version)
{
    // Version 2.2 has three identifier and three size bytes and no flags; later versions have four
    // of each plus two flag bytes.
    const qsizetype headerSize = version == 2 ? 6 : 10;
    if (reader.remaining() < headerSize)
        return std::nullopt;
    const QByteArray raw = reader.take(headerSize);
    // Padding fills the rest of a tag with zero bytes; no identifier starts with one.
    if (raw[0] == 0)
        return std::nullopt;
    Id3FrameHeader header;
    if (version == 2) {
        header.id = id3v22FrameName(QByteArrayView(raw).first(3));
        header.size = (std::uint32_t(static_cast<std::uint8_t>(raw[3])) << 16)
            | (std::uint32_t(static_cast<std::uint8_t>(raw[4])) << 8) | static_cast<std::uint8_t>(raw[5]);
        header.plainSize = header.size;
        return header;
    }
    header.id = decodeLatin1(QByteArrayView(raw).first(4));
    const std::uint32_t size = readU32be(raw.constData() + 4);
    // Only 2.4 uses seven-bit sizes. The raw value is kept beside it so that walkFrames can choose
    // between the two readings.
    header.size = version == 4 ? synchsafe(size) : size;
    header.plainSize = size;
    header.statusFlags = static_cast<std::uint8_t>(raw[8]);
    header.formatFlags = static_cast<std::uint8_t>(raw[9]);
    return header;
}

// Goes through the frames from start until a header is missing or a size is impossible. On every
// pass the reader moves past the whole body before decoding begins, so a rejected frame does not
// disturb the position of the next.
void Mp3TagParser::walkFrames(
    const QByteArray& tag, qsizetype start, int version, bool unsynchronisedFrames, bool tagComplete)
{
    ByteReader reader(tag, start);
    while (true) {
        const auto header = readId3FrameHeader(reader, version);
        if (!header)
            return;
        // For the size bytes 00 00 01 00 the seven-bit reading is 128 and the plain one 256. Below
        // 128 both agree, so short frames never need the boundary check.
        qint64 size = header->size;
        // Some writers put plain sizes into v2.4 frames. The plain size is taken only
        // where it leads to what may follow a frame and the seven-bit one does not.
        if (version == 4 && header->plainSize != size && !endsAtFrameBoundary(tag, reader.offset() + size)
            && endsAtFrameBoundary(tag, reader.offset() + header->plainSize))
            size = header->plainSize;
        // A frame that claims to run past the tag means the layout is broken; one cut by
        // the end of the file is read as far as it goes.
        if (size > reader.remaining() && tagComplete)
            return;
        // Smaller than the claimed size only when the file ended inside the tag.
        const qint64 available = std::min<qint64>(size, reader.remaining());
        if (header->id.isEmpty() || !isWanted(header->id)) {
            reader.skip(available);
            continue;
        }
        QByteArray body = reader.take(available);

        // -1 stands for no declared length, which differs from a declared length of zero.
        qint64 expectedLength = -1;
        bool compressed = false;
        if (version == 3) {
            const std::uint8_t flags = header->formatFlags;
            ByteReader extras(body);
            try {
                // The extra fields sit at the front of the body and are read in stored order: the
                // inflated size of a compressed frame, then a group byte. Encrypted frames (0x40)
                // are skipped.
                if (flags & 0x80)
                    expectedLength = extras.u32be();
                if (flags & 0x40)
                    continue;
                if (flags & 0x20)
                    extras.skip(1);
            } catch (const TagReadError&) {
                continue;
            }
            compressed = flags & 0x80;
            body = body.sliced(extras.offset());
        } else if (version == 4) {
            const std::uint8_t flags = header->formatFlags;
            ByteReader extras(body);
            try {
                // In 2.4 the group byte comes first and the data length last. The flag bits differ
                // from 2.3 as well: 0x40 is grouping here, and 0x04 marks encryption.
                if (flags & 0x40)
                    extras.skip(1);
                if (flags & 0x04)
                    continue;
                if (flags & 0x01)
                    expectedLength = synchsafe(extras.u32be());
            } catch (const TagReadError&) {
                continue;
            }
            body = body.sliced(extras.offset());
            // Runs after the extra fields are cut off and before inflating, because zlib needs the
            // compressed bytes as they were before zeros were inserted.
            if ((flags & 0x02) || unsynchronisedFrames)
                body = removeUnsynchronisation(body);
            compressed = flags & 0x08;
        }
        if (compressed) {
            const auto inflated = inflateFrame(body, expectedLength, inflateLimit(header->id));
            // A frame that does not inflate is dropped, and an earlier value of its field remains.
            if (!inflated)
                continue;
            body = *inflated;
        } else if (expectedLength >= 0 && expectedLength < body.size()) {
            // Reached only in 2.4, since in 2.3 a declared length implies compression. A length of
            // 50 cuts a 60-byte body to 50; a larger one changes nothing.
            body.truncate(expectedLength);
        }
        applyId3Frame(header->id, body);
    }
}

Mp3Metadata Mp3TagParser::read()
{
    m_metadata = Mp3Metadata();
    m_file.setPosition(0);
    const QByteArray header = m_file.read(10);
    if (header.size() < 10)
        return m_metadata;
    const int version = static_cast<std::uint8_t>(header[3]);
    const std::uint8_t flags = static_cast<std::uint8_t>(header[5]);
    // The size excludes this ten-byte header and is seven-bit coded in every supported version.
    const qint64 tagSize = synchsafe(readU32be(header.constData() + 6));
    if (version < 2 || version > 4)
        return m_metadata;

    try {
        QByteArray tag = m_file.read(tagSize);
        // A short read means the file ended early, which lets walkFrames accept a last frame that
        // is cut off.
        const bool tagComplete = tag.size() == tagSize;
        const bool tagUnsynchronised = flags & 0x80;
        // Up to 2.3 unsynchronisation covers the whole tag, header extensions included;
        // from 2.4 on it is a property of each frame.
        if (version < 4 && tagUnsynchronised)
            tag = removeUnsynchronisation(tag);
        qsizetype start = 0;
        bool walk = true;
        if (version == 2 && (flags & 0x40)) {
            walk = false; // 2.2 announced compression but never defined it
        } else if (version >= 3 && (flags & 0x40)) {
            ByteReader extended(tag);
            const std::uint32_t raw = extended.u32be();
            // The 2.3 size leaves out its own four bytes, so a stored 6 means 10 to skip. The 2.4
            // size already includes them.
            const qint64 length = version == 3 ? qint64(raw) + 4 : synchsafe(raw);
            // An extension longer than the tag gives no usable starting point, so no frames are
            // read, yet the duration estimate below still runs.
            if (length > tag.size())
                walk = false;
            else
                start = length;
        }
        if (walk)
            walkFrames(tag, start, version, version == 4 && tagUnsynchronised, tagComplete);
    } catch (const TagReadError&) {
    }

    // Runs outside the try block above, so a tag that broke off can still get a duration. A length
    // frame holding zero counts as no duration.
    if (m_scope == TagScope::wholeRecord && (!m_metadata.duration || m_metadata.duration->count() == 0)) {
        // A 2.4 tag may end with a ten-byte footer that its size does not include, and this moves
        // the estimate past it.
        const qint64 footer = (version == 4 && (flags & 0x10)) ? 10 : 0;
        try {
            estimateMpegDuration(m_file, tagSize + footer, m_metadata);
        } catch (const TagReadError&) {
        }
    }
    return m_metadata;
}

Mp3Metadata readId3Tag(TagFile& file, TagScope scope)
{
    Mp3TagParser parser(file, scope);
    return parser.read();
}
