/*
 * Plain records for what is found in an MP3 file; nothing here parses or checks. An unset optional
 * means that no usable value was found, which differs from a value that is present but empty. The
 * lists and the map have no such state: empty covers both cases.
 */
#pragma once

#include "TagCommon.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One comment of a tag. A tag may carry several, told apart by language and description, so all
// three parts are kept.
struct Id3Comment
{
    QString language;
    QString description;
    QString text;
};

// What an ID3v2 tag (and the first MPEG frame after it) says about an MP3 file.
struct Mp3Metadata : TagMetadata
{
    std::optional<QString> album;
    std::optional<QString> bpm;
    std::optional<QString> composer;
    std::optional<QString> contentType;
    std::optional<QString> copyrightMessage;
    std::optional<QString> date;
    std::optional<QString> playlistDelay;
    std::optional<QString> encodedBy;
    std::optional<QString> textWriter;
    std::optional<QString> fileType;
    std::optional<QString> time;
    std::optional<QString> contentGroupDescription;
    std::optional<QString> songName;
    std::optional<QString> subtitle;
    std::optional<QString> initialKey;
    std::optional<QString> languages;
    // In milliseconds. estimateMpegDuration derives it in whole seconds times 1000, so 261 seconds
    // is held as 261000.
    std::optional<TagDuration> duration;
    std::optional<QString> mediatype;
    std::optional<QString> originalAlbum;
    std::optional<QString> originalFilename;
    std::optional<QString> originalTextWriter;
    std::optional<QString> originalArtist;
    std::optional<qint64> originalReleaseYear;
    std::optional<QString> fileOwner;
    std::optional<QString> leadPerformer;
    std::optional<QString> bandOrOrchestra;
    std::optional<QString> conductor;
    std::optional<QString> interpreted;
    std::optional<QString> partOfSet;
    std::optional<QString> publisher;
    std::optional<qint64> trackNumber;
    std::optional<qint64> trackTotal;
    std::optional<QString> recordingDates;
    std::optional<QString> internetRadioStationName;
    std::optional<QString> internetRadioStationOwner;
    std::optional<QString> size;
    std::optional<QString> isrc;
    std::optional<QString> encoderSoftware;
    std::optional<qint64> year;
    std::optional<QByteArray> uniqueFileIdentifer;
    std::optional<QByteArray> termsOfUSe;
    std::optional<QString> lyric;
    QMap<QString, QString> customMetadata;
    QList<Picture> pictures;
    std::optional<QByteArray> audioEncryption;
    QList<Id3Comment> comments;
    std::optional<QByteArray> commercialFrame;
    std::optional<QByteArray> musicCdId;
    std::optional<QByteArray> privateFrame;
    std::optional<qint64> playCounter;
    std::optional<QByteArray> popularimeter;
    // In bits per second, not kilobits: 128000 for a 128 kbit/s frame. Stays unset when the length
    // came from a "Xing" frame count.
    std::optional<qint64> bitrate;
    std::optional<qint64> sampleRate;
    QList<QString> genres;
    std::optional<qint64> discNumber;
    std::optional<qint64> discTotal;
};
