#pragma once

#include "Mp3Metadata.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>

class TagFile;

// What a compressed frame may inflate to, by kind; a frame that claims or yields more
// is dropped. Texts are a line or two; lyrics, time tags and translations included,
// stay within tens of kilobytes.
constexpr qint64 maxInflatedId3Text = 64 * 1024;
constexpr qint64 maxInflatedId3Lyrics = 1024 * 1024;
// Genres beyond this many are dropped: no song has that many, and a content type of
// nothing but separators would otherwise give one genre per byte.
constexpr qsizetype maxId3Genres = 100;

struct Id3FrameHeader
{
    QString id;
    qint64 size = 0;
    // The size bytes read as a plain 32-bit integer: what a v2.4 frame holds when its
    // writer forgot the seven-bit groups.
    qint64 plainSize = 0;
    std::uint8_t statusFlags = 0;
    std::uint8_t formatFlags = 0;
};

// Reads the ID3v2 tag at the start of an MP3 file. Versions 2.2, 2.3 and 2.4 are
// walked; the tag's unsynchronisation, extended header, compressed and encrypted
// frames are handled by the flags that announce them. A bad field is dropped and the
// walk goes on; a broken frame layout ends the walk with what was read so far.
class Mp3TagParser
{
public:
    explicit Mp3TagParser(TagFile& file, TagScope scope = TagScope::wholeRecord)
        : m_file(file)
        , m_scope(scope)
    {
    }

    Mp3Metadata read();
    // Decodes one frame body (already freed of unsynchronisation and compression)
    // into the record. The identifier is a four-character one.
    void applyId3Frame(const QString& id, const QByteArray& body);
    const Mp3Metadata& metadata() const { return m_metadata; }

private:
    void walkFrames(const QByteArray& tag, qsizetype start, int version, bool unsynchronisedFrames, bool tagComplete);
    bool isWanted(const QString& id) const;
    void appendGenre(QString genre);

    TagFile& m_file;
    TagScope m_scope;
    Mp3Metadata m_metadata;
};

Mp3Metadata readId3Tag(TagFile& file, TagScope scope = TagScope::wholeRecord);

// The frame header at the reader's offset for the tag's version (2, 3 or 4), or none
// where the frames end (padding, or too few bytes left for a header).
std::optional<Id3FrameHeader> readId3FrameHeader(ByteReader& reader, int version);

// The text of a text frame: encoding byte, then a final text. An encoding byte other
// than 0 to 3 and malformed UTF-8 raise TagReadError.
QString decodeId3Text(const QByteArray& body);
// The lyrics of a "USLT" frame. Malformed UTF-8 in the lyrics is replaced, not
// rejected: the lyrics are the one field worth saving from a damaged frame.
QString readUnsyncedLyrics(const QByteArray& body);
// The description and value of a "TXXX" frame.
std::pair<QString, QString> readUserText(const QByteArray& body);
qint64 parseId3Year(const QString& text);

// The ID3v1 genre list with its later extensions, keyed "0" to "191".
const QHash<QString, QString>& id3GenreNames();

// Reverses unsynchronisation: every FF 00 becomes FF.
QByteArray removeUnsynchronisation(const QByteArray& bytes);
