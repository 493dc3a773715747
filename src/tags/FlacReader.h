#pragma once

#include "VorbisMetadata.h"

class TagFile;

struct FlacBlockHeader
{
    bool isLast = false;
    int type = 0;
    qint64 length = 0;
};

// Reads the metadata blocks after "fLaC": the stream information and the Vorbis
// comments. Every block is stepped over by its own length; the walk ends at the
// block marked last, or where the file ends.
class FlacTagParser
{
public:
    explicit FlacTagParser(TagFile& file, TagScope scope = TagScope::wholeRecord)
        : m_file(file)
        , m_scope(scope)
    {
    }

    VorbisMetadata read();
    // Reads the header at the file position and handles or skips its block; the file
    // position ends after the block. None when no whole header is left.
    std::optional<FlacBlockHeader> readFlacBlock();

private:
    void readStreamInfo(const QByteArray& block);

    TagFile& m_file;
    TagScope m_scope;
    VorbisMetadata m_metadata;
};

VorbisMetadata readFlacTags(TagFile& file, TagScope scope = TagScope::wholeRecord);
