#pragma once

#include "VorbisMetadata.h"

class TagFile;

// Reads the identification and comment headers, the first two packets, of an Ogg
// file that carries Opus or Vorbis.
class OggTagParser
{
public:
    explicit OggTagParser(TagFile& file, TagScope scope = TagScope::wholeRecord)
        : m_file(file)
        , m_scope(scope)
    {
    }

    VorbisMetadata read();
    // The next packet, taken from as many pages as it spans. A packet cut by the end
    // of the file gives the bytes that are there.
    QByteArray readOggPacket();

private:
    void applyPacket(const QByteArray& packet);

    TagFile& m_file;
    TagScope m_scope;
    VorbisMetadata m_metadata;
    QByteArray m_lacing;
    qsizetype m_nextLacing = 0;
    qint64 m_dataPosition = 0;
};

VorbisMetadata readOggTags(TagFile& file, TagScope scope = TagScope::wholeRecord);
