#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

class QIODevice;

// The common base of the per-format tag records.
struct TagMetadata
{
};

// How much of its record a reader fills: all of it, or only what a TagReadResult
// takes from it (lyrics, pictures, genres), stepping over everything else.
enum class TagScope { wholeRecord, resultOnly };

enum class PictureType {
    other,
    fileIcon32x32,
    otherFileIcon,
    coverFront,
    coverBack,
    leafletPage,
    mediaLabelCD,
    leadArtist,
    artistPerformer,
    conductor,
    bandOrchestra,
    composer,
    lyricistTextWriter,
    recordingLocation,
    duringRecording,
    duringPerformance,
    movieVideoScreenCapture,
    brightColouredFish,
    illustration,
    bandArtistLogotype,
    publisherStudioLogotype,
};

struct Picture
{
    QByteArray bytes;
    QString mimetype;
    PictureType pictureType = PictureType::other;

    friend bool operator==(const Picture&, const Picture&) = default;
};

// Raised on malformed data or a failing file operation. A reader either turns it
// into a missing field or ends its walk with what it has collected.
class TagReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

PictureType pictureTypeFromCode(std::uint32_t code);

// One FLAC picture block held whole in the array; every length is checked against
// the block before anything is taken from it.
Picture decodePictureBlock(const QByteArray& block);

// The MIME type of a picture recognised from its leading bytes, or the empty text.
QString imageMimeTypeOf(const QByteArray& bytes);

// Random access to the one file a read works on. Reads never return more than
// remains, so a size taken from damaged data can never make a reader allocate more
// than the file holds.
class TagFile
{
public:
    explicit TagFile(QIODevice& device);

    void setPosition(qint64 position);
    qint64 position() const { return m_position; }
    qint64 length() const { return m_length; }
    qint64 remaining() const { return m_length - m_position; }
    QByteArray read(qint64 count);
    // −1 at the end of the file.
    int readByte();

private:
    QByteArray readFromDevice(qint64 position, qint64 count);

    QIODevice& m_device;
    qint64 m_length = 0;
    qint64 m_position = 0;
    // Headers are read a few bytes at a time at scattered positions: small reads are
    // served from one read-ahead window instead of one device read each.
    QByteArray m_window;
    qint64 m_windowStart = 0;
};

// A bounded view on bytes already read, for taking fields out of a block, a frame
// or a packet. A field beyond the end raises TagReadError.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray& bytes, qsizetype offset = 0)
        : m_bytes(bytes)
        , m_offset(offset)
    {
    }

    qsizetype offset() const { return m_offset; }
    qsizetype remaining() const { return m_offset <= m_bytes.size() ? m_bytes.size() - m_offset : 0; }
    bool atEnd() const { return remaining() == 0; }
    void skip(qint64 count);
    QByteArray take(qint64 count);
    // The same bytes without a copy; valid while the underlying array lives.
    QByteArrayView view(qint64 count);
    std::uint8_t u8();
    std::uint16_t u16be();
    std::uint32_t u32be();
    std::uint64_t u64be();
    std::uint32_t u32le();

private:
    void need(qint64 count) const;

    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
};

std::uint16_t readU16be(const char* data);
std::uint32_t readU32be(const char* data);
std::uint64_t readU64be(const char* data);
std::uint32_t readU32le(const char* data);

// An optional sign and decimal digits, or "0x" and hexadecimal digits, with white
// space allowed around; anything else raises TagReadError.
qint64 parseTagInteger(QStringView text);
// The same rule, but a text that does not fit gives none.
std::optional<qint64> parseTagIntegerLeniently(QStringView text);

// Strict UTF-8: none when the bytes are not well-formed.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);
// UTF-8 with every malformed sequence replaced by U+FFFD.
QString decodeUtf8Lenient(QByteArrayView bytes);
QString decodeLatin1(QByteArrayView bytes);
// Base64 in the standard alphabet, its "=" padding optional but whole where present;
// none for any other byte. Accepts and rejects what Qt's strict decoder does, five
// times faster: pictures in Ogg comments are base64, and most of a tag's bytes.
std::optional<QByteArray> decodeBase64(QByteArrayView text);

// A date written as four to six year digits, month and day with or without "-",
// optionally a time after a blank or "T" and a zone.
std::optional<QDateTime> parseIsoDateTime(QStringView text);
// 1 January of that year at local midnight.
QDateTime startOfYear(qint64 year);

using TagDuration = std::chrono::milliseconds;
