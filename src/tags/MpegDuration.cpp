/*
 * Estimates how long an MP3 file plays from its first audio frame alone. estimateMpegDuration
 * searches for a valid frame header behind the tag, takes the sample rate from it and then looks
 * for a "Xing" block in that frame. With a frame count the length is exact to the second; without
 * the block it follows from file size and bit rate. The helpers take the raw version and layer
 * bits of the header, not the usual version and layer numbers.
 */
#include "MpegDuration.h"

#include <cmath>

namespace {

// How far past the tag the first frame is looked for. Real files start their audio
// within a few kilobytes; a damaged or hostile file must not be scanned whole.
constexpr qint64 maxSyncSearch = 1024 * 1024;

// The version bits are 3 for MPEG-1, 2 for MPEG-2 and 0 for MPEG-2.5; 1 is reserved. Each later
// version halves the rates of the one before.
std::optional<qint64> sampleRateOf(int version, int index)
{
    static constexpr int rates[3][3] = { { 44100, 48000, 32000 }, { 22050, 24000, 16000 }, { 11025, 12000, 8000 } };
    if (index > 2)
        return std::nullopt;
    switch (version) {
    case 3:
        return rates[0][index];
    case 2:
        return rates[1][index];
    case 0:
        return rates[2][index];
    default:
        return std::nullopt;
    }
}

// The layer bits run backwards: 3 is Layer I, 2 is Layer II and 1 is Layer III.
int samplesPerFrame(int version, int layer)
{
    if (layer == 0 || version == 1)
        return 0;
    if (layer == 3)
        return 384;
    if (layer == 2)
        return 1152;
    // Layer III: MPEG-2 and MPEG-2.5 frames are half as long as MPEG-1 ones.
    return version == 3 ? 1152 : 576;
}

bool isFrameHeader(const char* p)
{
    const auto b0 = static_cast<std::uint8_t>(p[0]);
    const auto b1 = static_cast<std::uint8_t>(p[1]);
    const auto b2 = static_cast<std::uint8_t>(p[2]);
    // A header starts with eleven set bits. They also turn up by chance, so the reserved version,
    // layer and rate values and the forbidden bit-rate index are ruled out below.
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
        return false;
    const int version = (b1 >> 3) & 3;
    const int layer = (b1 >> 1) & 3;
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    return version != 1 && layer != 0 && bitrateIndex != 15 && rateIndex != 3;
}

// The position of the first valid frame header at or after start, or −1.
qint64 findFrameHeader(TagFile& file, qint64 start)
{
    const qint64 end = std::min(file.length(), start + maxSyncSearch);
    qint64 position = start;
    // The first frame nearly always follows the tag at once: start small.
    qint64 chunkSize = 1024;
    while (position + 4 <= end) {
        file.setPosition(position);
        const QByteArray chunk = file.read(std::min<qint64>(chunkSize, end - position));
        // Chunks grow from 1 KB over 4 and 16 to 64 KB, so the usual quick hit reads little and a
        // long search needs few reads.
        chunkSize = std::min<qint64>(chunkSize * 4, 64 * 1024);
        if (chunk.size() < 4)
            return -1;
        for (qsizetype i = 0; i + 4 <= chunk.size(); ++i) {
            if (isFrameHeader(chunk.constData() + i))
                return position + i;
        }
        // The last three bytes are read again with the next chunk, since a header may straddle the
        // border. A chunk has at least four bytes here, so the position still moves on.
        position += chunk.size() - 3;
    }
    return -1;
}

} // namespace

std::optional<qint64> mpegBitrate(int versionBits, int layerBits, int bitrateIndex)
{
    static constexpr int mpeg1[3][16] = {
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 },
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 },
    };
    static constexpr int mpeg2Layer1[16] = { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 };
    static constexpr int mpeg2Layer23[16] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    if (bitrateIndex <= 0 || bitrateIndex >= 15 || layerBits < 0 || layerBits > 3)
        return std::nullopt;
    int kbits = 0;
    if (versionBits == 3) {
        if (layerBits == 0)
            return std::nullopt;
        kbits = mpeg1[layerBits - 1][bitrateIndex];
    } else {
        kbits = layerBits == 3 ? mpeg2Layer1[bitrateIndex] : mpeg2Layer23[bitrateIndex];
    }
    return qint64(kbits) * 1000;
}

void estimateMpegDuration(TagFile& file, qint64 tagSize, Mp3Metadata& record)
{
    // The tag size does not count the tag's own 10-byte header, hence the addition.
    const qint64 headerAt = findFrameHeader(file, 10 + tagSize);
    if (headerAt < 0)
        return;
    file.setPosition(headerAt);
    // Four bytes are certain to be there: the search reports a position only if that many follow
    // it.
    const QByteArray header = file.read(4);
    const auto b1 = static_cast<std::uint8_t>(header[1]);
    const auto b2 = static_cast<std::uint8_t>(header[2]);
    const int version = (b1 >> 3) & 3;
    const int layer = (b1 >> 1) & 3;
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    record.sampleRate = sampleRateOf(version, rateIndex);

    QByteArray frame = file.read(200);
    qsizetype firstNonZero = 0;
    // The side information before a "Xing" block is zero and its length depends on version and
    // channel mode; skipping zeros finds the block without working that length out.
    while (firstNonZero < frame.size() && frame[firstNonZero] == 0)
        ++firstNonZero;
    if (firstNonZero == frame.size())
        return;
    frame = frame.sliced(firstNonZero);

    if (frame.startsWith("Xing")) {
        // The flags are a big-endian word at offset 4, so their lowest bit, "frame count present",
        // sits in byte 7; the count follows at offset 8. Without it no length is guessed, since a
        // variable-rate file cannot be judged by one frame's bit rate.
        if (frame.size() < 12 || !(frame[7] & 1) || !record.sampleRate || *record.sampleRate == 0)
            return;
        const qint64 frames = readU32be(frame.constData() + 8);
        // 10000 frames of 1152 samples at 44100 Hz give 261 whole seconds.
        const qint64 seconds = samplesPerFrame(version, layer) * frames / *record.sampleRate;
        record.duration = TagDuration(seconds * 1000);
        return;
    }
    const auto bitrate = mpegBitrate(version, layer, bitrateIndex);
    if (!bitrate)
        return;
    record.bitrate = bitrate;
    // 4800000 bytes at 128000 bits per second give 300 seconds. The result holds for a constant
    // bit rate.
    const double seconds = double(file.length() - tagSize) * 8.0 / double(*bitrate);
    record.duration = TagDuration(std::llround(seconds) * 1000);
}
