#pragma once

#include "Mp3Metadata.h"

#include <optional>

class TagFile;

// Fills sampleRate, and either duration from a "Xing" frame count or bitrate and
// duration from the first frame's bit rate and the file size. The frame search
// starts right after the ID3v2 tag (10 header bytes plus tagSize) and gives up after
// a bounded stretch of bytes that hold no valid frame header.
void estimateMpegDuration(TagFile& file, qint64 tagSize, Mp3Metadata& record);

// Bits per second for the version bits, layer bits and bit-rate index of a frame
// header, or none for free format, the forbidden index and the reserved layer.
std::optional<qint64> mpegBitrate(int versionBits, int layerBits, int bitrateIndex);
