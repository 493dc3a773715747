/*
 * Walks the metadata blocks of a FLAC file in order, filling one record from the stream
 * information and comment blocks. A read error ends the walk but keeps what was gathered before
 * it.
 */
#include "FlacReader.h"

void FlacTagParser::readStreamInfo(const QByteArray& block)
{
    ByteReader reader(block);
    reader.skip(10);
    // These 64 bits hold, from the top, 20 of sample rate, 3 of channels, 5 of sample depth less
    // one and 36 of sample count.
    const std::uint64_t x = reader.u64be();
    const qint64 sampleRate = (x >> 44) & 0xFFFFF;
    const qint64 bitsPerSample = ((x >> 36) & 0x1F) + 1;
    const qint64 totalSamples = x & 0xFFFFFFFFFULL;
    m_metadata.sampleRate = sampleRate;
    m_metadata.bitrate = bitsPerSample * sampleRate;
    // A zero rate would divide by zero. Otherwise 441000 samples at 44100 Hz give 10000 ms.
    if (sampleRate == 0)
        m_metadata.duration.reset();
    else
        m_metadata.duration = TagDuration(static_cast<qint64>(double(totalSamples) / double(sampleRate) * 1000.0));
}

std::optional<FlacBlockHeader> FlacTagParser::readFlacBlock()
{
    const QByteArray raw = m_file.read(4);
    if (raw.size() < 4)
        return std::nullopt;
    FlacBlockHeader header;
    const auto b0 = static_cast<std::uint8_t>(raw[0]);
    header.isLast = b0 & 0x80;
    header.type = b0 & 0x7F;
    // The mask drops the type byte and leaves the 24-bit length.
    header.length = readU32be(raw.constData()) & 0xFFFFFF;
    // Taken before the body is read, so the next header is found however much a handler consumed.
    const qint64 end = m_file.position() + header.length;
    switch (header.type) {
    case 0:
        if (m_scope == TagScope::resultOnly)
            break;
        try {
            readStreamInfo(m_file.read(header.length));
        } catch (const TagReadError&) {
        }
        break;
    case 4:
        readFlacComments(m_file.read(header.length), m_metadata, m_scope);
        break;
    default:
        // Pictures, padding, seek tables and the rest are not needed.
        break;
    }
    m_file.setPosition(end);
    return header;
}

VorbisMetadata FlacTagParser::read()
{
    m_metadata = VorbisMetadata();
    m_file.setPosition(4);
    try {
        while (m_file.remaining() > 0) {
            const auto header = readFlacBlock();
            if (!header || header->isLast)
                break;
        }
    } catch (const TagReadError&) {
    }
    return m_metadata;
}

VorbisMetadata readFlacTags(TagFile& file, TagScope scope)
{
    FlacTagParser parser(file, scope);
    return parser.read();
}
