/*
 * Composes tag bytes from the inside out: integer helpers feed frame, block, page and atom
 * builders, which take their length fields from the body they are given. Arguments are not
 * checked, so a test can pass odd values or splice in broken bytes by hand. At the end, readBytes
 * runs the result through readAudioTagsFrom, while parseBytes runs it through one chosen parser,
 * both over an in-memory buffer.
 */
#pragma once

// Small builders for the byte layouts of the tag formats, so that a test states the
// bytes it means instead of carrying binary files.

#include "tags/AudioTags.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace tagbytes {

// Only the low 8 bits of each value are kept. The integer helpers depend on this and shift without
// masking: be16(0x1234) passes 0x12 and 0x1234 and gets 12 34.
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

inline QByteArray be16(std::uint32_t v)
{
    return bytes({ int(v >> 8), int(v) });
}

inline QByteArray be24(std::uint32_t v)
{
    return bytes({ int(v >> 16), int(v >> 8), int(v) });
}

inline QByteArray be32(std::uint32_t v)
{
    return bytes({ int(v >> 24), int(v >> 16), int(v >> 8), int(v) });
}

inline QByteArray be64(std::uint64_t v)
{
    return be32(std::uint32_t(v >> 32)) + be32(std::uint32_t(v));
}

inline QByteArray le32(std::uint32_t v)
{
    return bytes({ int(v), int(v >> 8), int(v >> 16), int(v >> 24) });
}

// Seven bits go in each byte and the top bit stays clear, so 300 becomes 00 00 02 2C. Bits above
// the 28th are dropped.
inline QByteArray synchsafe(std::uint32_t v)
{
    return bytes({ int((v >> 21) & 0x7F), int((v >> 14) & 0x7F), int((v >> 7) & 0x7F), int(v & 0x7F) });
}

// ---- ID3v2

inline QByteArray id3Frame(int version, const QByteArray& id, const QByteArray& body, std::uint16_t flags = 0)
{
    // Version 2.2 headers have a 24-bit size and no flags, so the flags argument is ignored; the
    // caller must supply a three-character id.
    if (version == 2)
        return id + be24(body.size()) + body;
    // The two size forms are equal up to 127 bytes. A test that must tell them apart needs a
    // longer body: 300 is 00 00 02 2C for version 4 but 00 00 01 2C for version 3.
    return id + (version == 4 ? synchsafe(body.size()) : be32(body.size())) + be16(flags) + body;
}

// A v2.4 frame as a common faulty writer lays it out: its size a plain integer.
inline QByteArray id3v24FrameWithPlainSize(const QByteArray& id, const QByteArray& body)
{
    return id3Frame(3, id, body);
}

inline QByteArray id3Tag(int version, const QByteArray& frames, std::uint8_t flags = 0, int padding = 0)
{
    const QByteArray body = frames + QByteArray(padding, '\0');
    // The tag size is synchsafe in each version, and counts frames and padding but not this
    // 10-byte header.
    return QByteArray("ID3") + char(version) + char(0) + char(flags) + synchsafe(body.size()) + body;
}

inline QByteArray latin1Text(const QByteArray& text)
{
    // The encoding byte is made by count and value because a "\0" literal would convert to an
    // empty array.
    return QByteArray(1, '\0') + text;
}

inline QByteArray utf8Text(const QString& text)
{
    return QByteArray(1, '\3') + text.toUtf8();
}

// Adds no encoding byte, so the caller prepends it. Characters outside the basic plane go out as
// two surrogate units.
inline QByteArray utf16LeWithBom(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (const QChar c : text)
        out += char(c.unicode() & 0xFF), out += char(c.unicode() >> 8);
    return out;
}

inline QByteArray utf16Be(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += char(c.unicode() >> 8), out += char(c.unicode() & 0xFF);
    return out;
}

// A "USLT" body: encoding, language, descriptor (already encoded, terminator included), lyrics.
inline QByteArray usltBody(int encoding, const QByteArray& descriptor, const QByteArray& lyrics)
{
    return QByteArray(1, char(encoding)) + "eng" + descriptor + lyrics;
}

// An MPEG-1 Layer III frame header: sync, no CRC, the given bit-rate and sample-rate indexes.
inline QByteArray mpegHeader(int bitrateIndex, int rateIndex = 0, int versionBits = 3, int layerBits = 1)
{
    // With the default version and layer bits the second byte is 0xE0 | 0x18 | 0x02 | 0x01 = 0xFB;
    // bit-rate index 9 with rate index 0 makes the third 0x90.
    return bytes(
        { 0xFF, 0xE0 | (versionBits << 3) | (layerBits << 1) | 1, (bitrateIndex << 4) | (rateIndex << 2), 0x44 });
}

// ---- FLAC and Vorbis comments

inline QByteArray flacBlock(int type, const QByteArray& data, bool last)
{
    return QByteArray(1, char((last ? 0x80 : 0) | type)) + be24(data.size()) + data;
}

inline QByteArray flacStreamInfo(
    std::uint64_t sampleRate, int bitsPerSample, std::uint64_t totalSamples, int channels = 2)
{
    // One 64-bit word packs 20 bits of rate, 3 of channels minus one, 5 of sample size minus one
    // and 36 of sample count.
    const std::uint64_t x = (sampleRate << 44) | (std::uint64_t(channels - 1) << 41)
        | (std::uint64_t(bitsPerSample - 1) << 36) | (totalSamples & 0xFFFFFFFFFULL);
    return be16(4096) + be16(4096) + be24(0) + be24(0) + be64(x) + QByteArray(16, '\0');
}

inline QByteArray commentList(const QList<QByteArray>& comments, const QByteArray& vendor = "tolvane tests")
{
    // Lengths here are little-endian, unlike the big-endian block header around them in FLAC.
    QByteArray out = le32(vendor.size()) + vendor + le32(comments.size());
    for (const QByteArray& c : comments)
        out += le32(c.size()) + c;
    return out;
}

inline QByteArray pictureBlock(int type, const QByteArray& mime, const QByteArray& description, const QByteArray& data)
{
    return be32(type) + be32(mime.size()) + mime + be32(description.size()) + description + be32(1) + be32(1) + be32(24)
        + be32(0) + be32(data.size()) + data;
}

// ---- Ogg

inline QByteArray oggPage(const QByteArray& lacing, const QByteArray& data, int version = 0)
{
    // The segment count is a single byte, so a page can carry at most 255 lacing values.
    return QByteArray("OggS") + char(version) + char(0) + QByteArray(8, '\0') + le32(1) + le32(0) + le32(0)
        + char(lacing.size()) + lacing + data;
}

inline QByteArray lacingOf(qsizetype length)
{
    // A packet ends at the first value below 255: 600 gives 255, 255, 90. An exact multiple such
    // as 510 needs the closing 0, or the packet would seem to continue on the next page.
    QByteArray lacing(length / 255, char(255));
    lacing.append(char(length % 255));
    return lacing;
}

// One page holding whole packets.
inline QByteArray oggPageOf(const QList<QByteArray>& packets)
{
    QByteArray lacing, data;
    for (const QByteArray& p : packets)
        lacing += lacingOf(p.size()), data += p;
    return oggPage(lacing, data);
}

inline QByteArray vorbisIdentification(std::uint32_t sampleRate, std::int32_t nominalBitrate)
{
    // A negative bit rate keeps its two's-complement bits, so -1 is written as FF FF FF FF.
    return QByteArray("\x01vorbis") + le32(0) + char(2) + le32(sampleRate) + le32(0) + le32(nominalBitrate) + le32(0)
        + char(0xB8) + char(1);
}

inline QByteArray opusHead(std::uint32_t inputRate)
{
    return QByteArray("OpusHead") + char(1) + char(2) + QByteArray(2, '\0') + le32(inputRate) + QByteArray(2, '\0')
        + char(0);
}

// ---- MP4

inline QByteArray atom(const QByteArray& name, const QByteArray& body)
{
    // The size includes its own 8-byte header: a 300-byte body gives 308.
    return be32(8 + body.size()) + name + body;
}

inline QByteArray dataAtom(int type, const QByteArray& payload)
{
    return atom("data", be32(type) + be32(0) + payload);
}

inline QByteArray mp4File(const QByteArray& atoms)
{
    return atom("ftyp", QByteArray("M4A ") + be32(0) + "M4A isom") + atoms;
}

inline QByteArray ilstFile(const QByteArray& items, const QByteArray& extraMoov = {})
{
    // The four zero bytes are the version and flags of meta and come before its child atoms.
    const QByteArray meta = atom("meta", be32(0) + atom("hdlr", QByteArray(25, '\0')) + atom("ilst", items));
    return mp4File(atom("moov", extraMoov + atom("udta", meta)));
}

inline QByteArray mvhdV0(std::uint32_t timescale, std::uint32_t units)
{
    return atom("mvhd", be32(0) + be32(0) + be32(0) + be32(timescale) + be32(units) + QByteArray(80, '\0'));
}

inline QByteArray mvhdV1(std::uint32_t timescale, std::uint64_t units)
{
    // Version 1 widens both times and the duration to 64 bits, but the timescale stays at 32.
    return atom("mvhd", be32(0x01000000) + be64(0) + be64(0) + be32(timescale) + be64(units) + QByteArray(80, '\0'));
}

// A single byte, not the two-byte UTF-8 form. Being separate also keeps a name such as "alb" from
// having its first letter read as part of the hex escape.
inline const QByteArray copyrightSign = QByteArray("\xA9");

// ---- reading

inline TagReadResult readBytes(const QByteArray& data)
{
    // QBuffer needs a pointer to a non-const array, and the copy must outlive the buffer.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readAudioTagsFrom(buffer);
}

template<typename Parser> auto parseBytes(const QByteArray& data)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TagFile file(buffer);
    Parser parser(file);
    return parser.read();
}

} // namespace tagbytes
