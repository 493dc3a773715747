#pragma once

#include "TagCommon.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// What the Vorbis comments and stream headers of a FLAC or Ogg file say.
struct VorbisMetadata : TagMetadata
{
    QList<QString> title;
    QList<QString> version;
    QList<QString> album;
    QList<qint64> trackNumber;
    QList<QString> artist;
    QList<QString> performer;
    QList<QString> copyright;
    QList<QString> license;
    QList<QString> organization;
    QList<QString> description;
    QList<QString> genre;
    QList<QDateTime> date;
    QList<QString> location;
    QList<QString> contact;
    QList<QString> isrc;
    QList<QString> actor;
    QList<QString> composer;
    QList<QString> comment;
    QList<QString> director;
    QList<QString> encodedBy;
    QList<QString> encodedUsing;
    QList<QString> encoder;
    QList<QString> encoderOptions;
    QList<QString> producer;
    QList<QString> replayGainAlbumGain;
    QList<QString> replayGainAlbumPeak;
    QList<QString> replayGainTrackGain;
    QList<QString> replayGainTrackPeak;
    QList<QString> vendor;
    QMap<QString, QString> unknown;
    std::optional<TagDuration> duration;
    std::optional<qint64> trackTotal;
    std::optional<qint64> discNumber;
    std::optional<qint64> discTotal;
    std::optional<QString> lyrics;
    QList<Picture> pictures;
    std::optional<qint64> bitrate;
    std::optional<qint64> sampleRate;
};

enum class CommentVariant { flac, ogg };

// Applies a Vorbis comment list (vendor string, count, then length-prefixed
// comments) starting at offset. A malformed comment is dropped; a list cut short
// ends with the comments read so far.
void readVorbisComments(const QByteArray& bytes, qsizetype offset, CommentVariant variant, VorbisMetadata& record,
    TagScope scope = TagScope::wholeRecord);
// One "KEY=value" comment. Raises TagReadError when it cannot be applied.
void applyVorbisComment(
    QByteArrayView comment, CommentVariant variant, VorbisMetadata& record, TagScope scope = TagScope::wholeRecord);

inline void readFlacComments(const QByteArray& block, VorbisMetadata& record, TagScope scope = TagScope::wholeRecord)
{
    readVorbisComments(block, 0, CommentVariant::flac, record, scope);
}

inline void readOggComments(
    const QByteArray& packet, qsizetype offset, VorbisMetadata& record, TagScope scope = TagScope::wholeRecord)
{
    readVorbisComments(packet, offset, CommentVariant::ogg, record, scope);
}
