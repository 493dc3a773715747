/*
 * Takes the first two packets of an Ogg file apart and fills the record from them. read() resets
 * the paging state, calls readOggPacket twice and hands each result to applyPacket, which
 * recognises the packet by its opening bytes. The lacing table, the index into it and the data
 * position survive between the calls, so a second packet that starts in the middle of a page is
 * found there.
 */
#include "OggReader.h"

namespace {

// Header packets hold text and a few pictures; anything larger is damage.
constexpr qint64 maxPacketSize = 64 * 1024 * 1024;

} // namespace

QByteArray OggTagParser::readOggPacket()
{
    QByteArray gathered;
    while (true) {
        // The table of the current page is used up, so m_dataPosition now stands at the next page
        // header.
        if (m_nextLacing >= m_lacing.size()) {
            m_file.setPosition(m_dataPosition);
            const QByteArray header = m_file.read(27);
            if (header.size() < 27)
                return gathered;
            if (!header.startsWith("OggS") || header[4] != 0)
                throw TagReadError("Not a valid ogg file!");
            // Byte 26 holds the number of segments, at most 255; the table of their lengths
            // follows the 27 header bytes.
            m_lacing = m_file.read(static_cast<std::uint8_t>(header[26]));
            m_nextLacing = 0;
            m_dataPosition = m_file.position();
            // A page without segments carries nothing; the next page follows at once.
            continue;
        }
        qint64 length = 0;
        bool complete = false;
        while (m_nextLacing < m_lacing.size() && !complete) {
            const auto value = static_cast<std::uint8_t>(m_lacing[m_nextLacing++]);
            length += value;
            // A value of 255 means that the packet goes on, a smaller one ends it. 600 bytes are
            // written as 255, 255, 90, and 510 bytes as 255, 255, 0. If the table ends on 255, the
            // outer loop continues with the next page.
            complete = value < 255;
        }
        // Checked before the read, so a run of pages that never ends its packet cannot fill
        // memory.
        if (gathered.size() + length > maxPacketSize)
            throw TagReadError("packet too large");
        m_file.setPosition(m_dataPosition);
        const QByteArray data = m_file.read(length);
        gathered.append(data);
        m_dataPosition += length;
        if (data.size() < length)
            return gathered;
        if (complete)
            return gathered;
    }
}

void OggTagParser::applyPacket(const QByteArray& packet)
{
    if (packet.size() < 8)
        throw TagReadError("packet too short");
    if (packet.startsWith("OpusTags")) {
        // The offset skips the signature: 8 bytes for Opus, 7 for Vorbis.
        readOggComments(packet, 8, m_metadata, m_scope);
    } else if (packet.startsWith("\x03vorbis")) {
        readOggComments(packet, 7, m_metadata, m_scope);
    } else if (m_scope == TagScope::resultOnly) {
        // The identification headers hold only stream figures.
    } else if (packet.startsWith("OpusHead")) {
        try {
            // The signature, version, channel count and pre-skip take the first 12 bytes of this
            // header.
            m_metadata.sampleRate = ByteReader(packet, 12).u32le();
        } catch (const TagReadError&) {
            m_metadata.sampleRate.reset();
        }
    } else if (packet.startsWith("\x01vorbis")) {
        try {
            m_metadata.sampleRate = ByteReader(packet, 12).u32le();
        } catch (const TagReadError&) {
            m_metadata.sampleRate.reset();
        }
        try {
            // The nominal bit rate is signed; zero or less means "not given".
            const auto nominal = static_cast<std::int32_t>(ByteReader(packet, 20).u32le());
            if (nominal > 0)
                m_metadata.bitrate = nominal;
        } catch (const TagReadError&) {
        }
    }
}

VorbisMetadata OggTagParser::read()
{
    m_metadata = VorbisMetadata();
    m_lacing.clear();
    m_nextLacing = 0;
    m_dataPosition = 0;
    try {
        // The order matters: the first packet identifies the stream and the second holds the
        // comments. A failure in either returns at once, without an estimate.
        applyPacket(readOggPacket());
        applyPacket(readOggPacket());
    } catch (const TagReadError&) {
        return m_metadata;
    }
    // A duration already in the record is kept unless it is zero.
    if (m_scope == TagScope::resultOnly || (m_metadata.duration && m_metadata.duration->count() != 0))
        return m_metadata;
    // Opus headers carry no bit rate, so an Opus file gets no estimate here.
    if (m_metadata.bitrate && *m_metadata.bitrate > 0) {
        // m_dataPosition is now just behind the comment packet. 3600000 bytes left at 192000 bits
        // per second give 150 seconds, stored as 150000 ms; page headers are counted too, so this
        // is an estimate.
        const qint64 audioBytes = std::max<qint64>(m_file.length() - m_dataPosition, 0);
        m_metadata.duration = TagDuration(audioBytes * 8 / *m_metadata.bitrate * 1000);
    }
    return m_metadata;
}

VorbisMetadata readOggTags(TagFile& file, TagScope scope)
{
    OggTagParser parser(file, scope);
    return parser.read();
}
