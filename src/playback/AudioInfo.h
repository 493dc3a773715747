#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class LibrarySong;

// Colours drawn from the cover of the current song.
struct CoverColors
{
    bool isDark = false;
    QColor backgroundColor;
    QColor titleColor;
    QColor primaryColor;
    // Swatches of the cover's palette; invalid where the cover has none.
    QColor lightVibrant;
    QColor muted;
    QColor vibrant;

    friend bool operator==(const CoverColors&, const CoverColors&) = default;
};

// One play-queue entry: the song as the player and every now-playing view sees
// it. Built only from a library row with its local data, never from a server
// song, so that row id and cached path are always known.
struct AudioInfo
{
    QString serverType;
    QString serverId;
    QString sectionId;
    // The library row id; the identity of an entry everywhere in playback.
    QString id;
    QString itemId;
    QString title;
    QString artist; // names joined with "/"
    QString artistIds; // ids joined with "/"
    QString album;
    QString albumId;
    // Filled when the entry becomes current.
    std::optional<QImage> coverImage;
    std::optional<QUrl> coverUri;
    std::optional<QUrl> remoteCoverUrl;
    std::optional<CoverColors> coverColors;
    std::chrono::milliseconds duration { 0 };
    QString suffix;
    int year = 1970;
    bool starred = false;
    std::optional<QString> lyric;
    // The sung text and its translation.
    std::optional<std::pair<QString, QString>> parsedLyrics;
    int lyricOffset = 0; // milliseconds
    qint64 size = 0;
    QString path;
    std::optional<QString> cachedFilePath;
    double albumGain = 0.0;
    double trackGain = 0.0;
    QString coverArtId;
    std::optional<QString> mediaSourceId;

    // The lyric display model: the sung text and the extra (translated) text, "" when absent.
    QString mainLyric() const { return parsedLyrics ? parsedLyrics->first : QString(); }
    QString extraLyric() const { return parsedLyrics ? parsedLyrics->second : QString(); }

    // Two entries are one when what the player plays and shows of them is the
    // same: the item id, lyric, cover id, media source and the server fields
    // are left out.
    friend bool operator==(const AudioInfo& a, const AudioInfo& b);
};
// Of the compared fields; the cover image and colours are left out (an
// equal image may be another copy), which keeps equal entries hashing alike.
size_t qHash(const AudioInfo& entry, size_t seed = 0);

// The entry of a library row and its local data.
AudioInfo songFromDbRow(const LibrarySong& row);

// The text after the last "." of the path (the whole path when it has none);
// the row's suffix, then "mp3", when there is no path.
QString audioSuffixOf(const std::optional<QString>& path, const std::optional<QString>& rowSuffix);
