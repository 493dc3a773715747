/*
 * Picks a tag reader by probing the file's leading bytes, runs it, and reduces its format-specific
 * record to lyrics, pictures and genres. The probes run in a fixed order and the first match
 * decides: if that reader throws, no other is tried and the empty result is returned. The probes
 * and the chosen reader share one TagFile, so the reader starts at whatever position the last
 * probe left.
 */
#include "TagReading.h"

#include "FlacReader.h"
#include "Id3Reader.h"
#include "Mp4Reader.h"
#include "OggReader.h"

namespace {

// Near the end of a file the read returns fewer bytes, which simply compare unequal to the
// signature.
bool hasSignature(TagFile& file, qint64 position, QByteArrayView signature)
{
    file.setPosition(position);
    return file.read(signature.size()) == signature;
}

TagReadResult resultOf(const Mp3Metadata& m)
{
    return TagReadResult { m.lyric, m.pictures, m.genres };
}

TagReadResult resultOf(const VorbisMetadata& m)
{
    return TagReadResult { m.lyrics, m.pictures, m.genre };
}

// This record has at most one picture and one genre, so each list ends up with zero or one entry.
TagReadResult resultOf(const Mp4Metadata& m)
{
    TagReadResult result;
    result.lyrics = m.lyrics;
    if (m.picture)
        result.pictures.append(*m.picture);
    if (m.genre)
        result.genres.append(*m.genre);
    return result;
}

} // namespace

bool isId3File(TagFile& file)
{
    return hasSignature(file, 0, "ID3");
}

bool isFlacFile(TagFile& file)
{
    return hasSignature(file, 0, "fLaC");
}

bool isMp4File(TagFile& file)
{
    // An MP4 file opens with a four-byte box size, so its type name starts at offset 4.
    return hasSignature(file, 4, "ftyp");
}

bool isOggFile(TagFile& file)
{
    return hasSignature(file, 0, "OggS");
}

TagReadResult readAudioTagsFrom(QIODevice& device, TagScope scope)
{
    try {
        TagFile file(device);
        if (isId3File(file))
            return resultOf(readId3Tag(file, scope));
        if (isFlacFile(file))
            return resultOf(readFlacTags(file, scope));
        if (isMp4File(file))
            return resultOf(readMp4Tags(file, scope));
        if (isOggFile(file))
            return resultOf(readOggTags(file, scope));
    } catch (const std::exception&) {
        // The readers keep what they read before damage; anything that still escapes
        // them (an I/O error while probing, memory) leaves nothing worth returning.
    }
    return EmptyTagReadResult();
}
