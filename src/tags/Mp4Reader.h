#pragma once

#include "TagCommon.h"

#include <QDateTime>
#include <QString>

#include <optional>

class TagFile;

struct Mp4Metadata : TagMetadata
{
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QDateTime> year;
    std::optional<qint64> trackNumber;
    std::optional<TagDuration> duration;
    std::optional<Picture> picture;
    std::optional<qint64> discNumber;
    std::optional<QString> lyrics;
    std::optional<QString> genre;
    std::optional<qint64> sampleRate;
    std::optional<qint64> trackTotal;
    std::optional<qint64> discTotal;
};

struct Mp4AtomHeader
{
    // The whole atom, header included.
    qint64 size = 0;
    QString name;
    int headerSize = 8;
};

// Walks the atom tree of an MP4 file down to the item list, the movie header and the
// audio sample entry. Every atom is left at its start plus its size, never beyond
// its parent, whatever its handling read.
class Mp4TagParser
{
public:
    explicit Mp4TagParser(TagFile& file, TagScope scope = TagScope::wholeRecord)
        : m_file(file)
        , m_scope(scope)
    {
    }

    Mp4Metadata read();

private:
    // The header at the file position, sizes 0 and 1 resolved against the parent's
    // end. Raises TagReadError for a size that cannot hold the header.
    Mp4AtomHeader readAtomHeader(qint64 parentEnd);
    void readAtomChildren(qint64 start, qint64 end, int depth);
    void readMp4Atom(const Mp4AtomHeader& header, qint64 bodyStart, qint64 end, int depth);
    void readMeta(qint64 bodyStart, qint64 end, int depth);
    void readItem(const QString& name, const QByteArray& body);
    void readFreeform(qint64 start, qint64 end);
    QByteArray readBody(qint64 start, qint64 end);

    TagFile& m_file;
    TagScope m_scope;
    Mp4Metadata m_metadata;
};

Mp4Metadata readMp4Tags(TagFile& file, TagScope scope = TagScope::wholeRecord);
