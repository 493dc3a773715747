/*
 * Gathers titles, numbers, lyrics, cover and stream figures from an MP4 file by recursive descent
 * through its atoms. read() clears the record and starts at the top level; readAtomChildren reads
 * one header after another and passes each body range to readMp4Atom, which descends, decodes or
 * ignores it. The methods share one file position, so each sets it before reading and computes the
 * next sibling from the header, not from where the last read stopped. A broken atom header raises
 * TagReadError, which ends the whole walk; read() then returns what was gathered so far.
 */
#include "Mp4Reader.h"

#include <QSet>

#include <limits>

namespace {

// Real files nest about seven levels deep; the limit keeps a file of nested
// containers from exhausting the stack.
constexpr int maxDepth = 16;

// Item names are decoded as Latin-1, where the byte A9 becomes this character, so names can be
// compared as text.
constexpr QChar copyright = QChar(0xA9);

bool isContainer(const QString& name, TagScope scope)
{
    // A result needs only the item lists, at the movie's or a track's level; the
    // media boxes below a track lead only to the sample entry.
    static const QSet<QString> itemListPath { QStringLiteral("moov"), QStringLiteral("udta"), QStringLiteral("ilst"),
        QStringLiteral("trak") };
    // "stsd" and "meta" are missing on purpose: their children start after extra bytes, so
    // readMp4Atom handles them itself.
    static const QSet<QString> containers { QStringLiteral("moov"), QStringLiteral("udta"), QStringLiteral("ilst"),
        QStringLiteral("trak"), QStringLiteral("mdia"), QStringLiteral("minf"), QStringLiteral("stbl") };
    return (scope == TagScope::resultOnly ? itemListPath : containers).contains(name);
}

// Decides which items are worth reading into memory. With resultOnly the titles and numbers are
// passed over and their fields stay unset.
bool isItem(const QString& name, TagScope scope)
{
    static const QSet<QString> resultItems { QStringLiteral("\u00A9lyr"), QStringLiteral("\u00A9gen"),
        QStringLiteral("covr") };
    static const QSet<QString> items { QStringLiteral("\u00A9nam"), QStringLiteral("\u00A9ART"),
        QStringLiteral("\u00A9alb"), QStringLiteral("\u00A9day"), QStringLiteral("\u00A9lyr"),
        QStringLiteral("\u00A9gen"), QStringLiteral("trkn"), QStringLiteral("disk"), QStringLiteral("covr") };
    return (scope == TagScope::resultOnly ? resultItems : items).contains(name);
}

QString itemText(const QByteArray& payload)
{
    // UTF-8 has to be tried first: Latin-1 accepts every byte sequence, so the other order would
    // turn each accented UTF-8 letter into two wrong characters.
    if (const auto text = decodeUtf8Strict(payload))
        return *text;
    return decodeLatin1(payload);
}

// The year at the start of a "©day" text: "2004", "2004-05-03" and
// "2004-05-03T10:00:00Z" all give 2004.
std::optional<qint64> leadingYear(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    // isDigit also accepts digits of other scripts, which the integer parser refuses; the limit of
    // 128 keeps the run to ASCII.
    while (digits < trimmed.size() && trimmed[digits].isDigit() && trimmed[digits].unicode() < 128)
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return parseTagIntegerLeniently(QStringView(trimmed).first(digits));
}

} // namespace

// The range may be empty or reversed, as when a header reaches past its parent's end;
// TagFile::read treats a negative count as zero and gives no bytes.
QByteArray Mp4TagParser::readBody(qint64 start, qint64 end)
{
    m_file.setPosition(start);
    return m_file.read(end - start);
}

Mp4AtomHeader Mp4TagParser::readAtomHeader(qint64 parentEnd)
{
    const qint64 start = m_file.position();
    const QByteArray raw = m_file.read(8);
    if (raw.size() < 8)
        throw TagReadError("atom header cut short");
    Mp4AtomHeader header;
    header.size = readU32be(raw.constData());
    header.name = decodeLatin1(QByteArrayView(raw).sliced(4));
    // Size 1 announces a 64-bit size after the name, which makes the header 16 bytes long. Values
    // beyond qint64 are capped, and the caller then cuts the atom at its parent's end.
    if (header.size == 1) {
        const QByteArray large = m_file.read(8);
        if (large.size() < 8)
            throw TagReadError("atom header cut short");
        const std::uint64_t size = readU64be(large.constData());
        header.size = size > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                               : qint64(size);
        // Set before the check below, so that a 64-bit size under 16 is refused too.
        header.headerSize = 16;
    } else if (header.size == 0) {
        // Size 0 means that the atom runs to the end of its parent.
        header.size = parentEnd - start;
    }
    // This also guarantees progress: an accepted atom is at least 8 bytes long, so the loops over
    // siblings cannot stand still.
    if (header.size < header.headerSize)
        throw TagReadError("atom too small for its header");
    return header;
}

void Mp4TagParser::readAtomChildren(qint64 start, qint64 end, int depth)
{
    if (depth > maxDepth)
        return;
    qint64 position = start;
    // Fewer than 8 bytes cannot hold a header and are ignored as a tail.
    while (end - position >= 8) {
        m_file.setPosition(position);
        const Mp4AtomHeader header = readAtomHeader(end);
        // The size is compared with the room left before it is added, because position plus a
        // capped 64-bit size could overflow. An atom that claims too much is still read up to the
        // parent's end and is then the last one.
        const qint64 atomEnd = header.size > end - position ? end : position + header.size;
        readMp4Atom(header, position + header.headerSize, atomEnd, depth);
        if (header.size > end - position)
            return;
        position += header.size;
    }
}

void Mp4TagParser::readMp4Atom(const Mp4AtomHeader& header, qint64 bodyStart, qint64 end, int depth)
{
    const QString& name = header.name;
    if (isContainer(name, m_scope)) {
        // Each level adds one to the depth that readAtomChildren checks against maxDepth.
        readAtomChildren(bodyStart, end, depth + 1);
    } else if (m_scope == TagScope::resultOnly) {
        // "meta" must be followed here as well, since the item list lies below it.
        if (name == u"meta")
            readMeta(bodyStart, end, depth);
        else if (isItem(name, m_scope))
            readItem(name, readBody(bodyStart, end));
    } else if (name == u"stsd") {
        // Version, flags and the entry count take 8 bytes before the first sample entry.
        readAtomChildren(bodyStart + 8, end, depth + 1);
    } else if (name == u"meta") {
        readMeta(bodyStart, end, depth);
    } else if (name == u"mvhd") {
        // 32 bytes are enough for the longer layout: 4 for version and flags, 16 for two dates, 4
        // for the timescale and 8 for the length.
        const QByteArray body = readBody(bodyStart, std::min(end, bodyStart + 32));
        m_metadata.duration.reset();
        // A short body costs only the duration; without this local catch it would end the whole
        // walk.
        try {
            ByteReader reader(body);
            const std::uint8_t version = reader.u8();
            reader.skip(3);
            std::uint32_t timescale = 0;
            std::uint64_t units = 0;
            if (version == 1) {
                reader.skip(16);
                timescale = reader.u32be();
                units = reader.u64be();
            } else {
                reader.skip(8);
                timescale = reader.u32be();
                units = reader.u32be();
            }
            // The length is counted in units of 1/timescale second. 147000 units at 600 per second
            // give 245 seconds, stored as 245000 ms; a fraction of a second is dropped. The
            // comparison keeps the multiplication by 1000 from overflowing.
            if (timescale != 0 && units / timescale < std::uint64_t(std::numeric_limits<qint64>::max() / 1000))
                m_metadata.duration = TagDuration(qint64(units / timescale) * 1000);
        } catch (const TagReadError&) {
        }
    } else if (name == u"mp4a") {
        const QByteArray body = readBody(bodyStart, std::min(end, bodyStart + 28));
        m_metadata.sampleRate.reset();
        try {
            // The rate is a 16.16 fixed-point number at offset 24. Reading four bytes from offset
            // 22 takes two reserved zero bytes and the whole part: 00 00 AC 44 gives 44100.
            m_metadata.sampleRate = ByteReader(body, 22).u32be();
        } catch (const TagReadError&) {
        }
    } else if (name == u"----") {
        readFreeform(bodyStart, end);
    } else if (isItem(name, m_scope)) {
        readItem(name, readBody(bodyStart, end));
    }
}

void Mp4TagParser::readMeta(qint64 bodyStart, qint64 end, int depth)
{
    // The item-list "meta" is a full atom with version and flags; the QuickTime one
    // starts right away with its handler atom.
    const QByteArray peek = readBody(bodyStart, std::min(end, bodyStart + 8));
    // The first four bytes are either version and flags or the size of the handler atom, so the
    // name right after a size tells the two forms apart.
    const bool plain = peek.size() == 8 && peek.sliced(4) == "hdlr";
    readAtomChildren(plain ? bodyStart : bodyStart + 4, end, depth + 1);
}

void Mp4TagParser::readItem(const QString& name, const QByteArray& body)
{
    // The item holds one "data" atom: size, "data", type, locale, then the payload.
    if (body.size() < 16)
        return;
    // A "data" atom that ends before its item does bounds the payload, so anything after it, such
    // as a second cover, is left out. With an implausible size the rest of the item is taken.
    qsizetype payloadEnd = body.size();
    const qint64 dataSize = readU32be(body.constData());
    if (body.mid(4, 4) == "data" && dataSize >= 16 && dataSize < payloadEnd)
        payloadEnd = dataSize;
    const QByteArray payload = body.sliced(16, payloadEnd - 16);

    const QStringView key = QStringView(name).startsWith(copyright) ? QStringView(name).sliced(1) : name;
    if (key == u"nam") {
        m_metadata.title = itemText(payload);
    } else if (key == u"ART") {
        m_metadata.artist = itemText(payload);
    } else if (key == u"alb") {
        m_metadata.album = itemText(payload);
    } else if (key == u"lyr") {
        m_metadata.lyrics = itemText(payload);
    } else if (key == u"gen") {
        m_metadata.genre = itemText(payload);
    } else if (key == u"day") {
        // Cleared first, so a later date item without a usable year leaves the field unset instead
        // of keeping the earlier one.
        m_metadata.year.reset();
        if (const auto year = leadingYear(itemText(payload))) {
            const QDateTime start = startOfYear(*year);
            if (start.isValid())
                m_metadata.year = start;
        }
    } else if (key == u"disk" || key == u"trkn") {
        const bool disk = key == u"disk";
        // The payload is two unused bytes, then number and total with 16 bits each: 00 00 00 03 00
        // 0C means 3 of 12.
        if (payload.size() < 6) {
            (disk ? m_metadata.discTotal : m_metadata.trackTotal).reset();
            if (disk)
                m_metadata.discNumber.reset();
            return;
        }
        const qint64 number = readU16be(payload.constData() + 2);
        const qint64 total = readU16be(payload.constData() + 4);
        if (disk) {
            m_metadata.discNumber = number;
            m_metadata.discTotal = total;
        } else {
            m_metadata.trackTotal = total;
            // Zero stands for "no number" here and leaves a track number from an earlier atom,
            // perhaps a freeform one, in place.
            if (number != 0)
                m_metadata.trackNumber = number;
        }
    } else if (key == u"covr") {
        // The picture type is found from the image bytes and is empty for an unknown format; the
        // type code in the "data" atom is not consulted.
        m_metadata.picture = Picture { payload, imageMimeTypeOf(payload), PictureType::coverFront };
    }
}

void Mp4TagParser::readFreeform(qint64 start, qint64 end)
{
    // Three children in order: "mean" (dropped), "name" and "data".
    QByteArray parts[3];
    qint64 position = start;
    for (QByteArray& part : parts) {
        if (end - position < 8)
            return;
        m_file.setPosition(position);
        const Mp4AtomHeader header = readAtomHeader(end);
        const qint64 childEnd = header.size > end - position ? end : position + header.size;
        part = readBody(position + header.headerSize, childEnd);
        position = childEnd;
    }
    // Four bytes of version and flags precede the name. Other freeform items end here without
    // touching the record.
    if (parts[1].size() < 4 || decodeLatin1(QByteArrayView(parts[1]).sliced(4)) != u"iTunes_CDDB_TrackNumber")
        return;
    m_metadata.trackNumber.reset();
    // The "data" child was read without its header, so type and locale take 8 bytes before the
    // text. Text that is no integer leaves the number unset.
    if (parts[2].size() >= 8)
        m_metadata.trackNumber = parseTagIntegerLeniently(decodeLatin1(QByteArrayView(parts[2]).sliced(8)));
}

Mp4Metadata Mp4TagParser::read()
{
    // Starts from an empty record, so a second call does not mix in values from the first.
    m_metadata = Mp4Metadata();
    try {
        readAtomChildren(0, m_file.length(), 0);
    } catch (const TagReadError&) {
    }
    return m_metadata;
}

Mp4Metadata readMp4Tags(TagFile& file, TagScope scope)
{
    Mp4TagParser parser(file, scope);
    return parser.read();
}
