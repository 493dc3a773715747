#pragma once

#include "covers/CoverServices.h"
#include "library/LibraryRows.h"
#include "lyrics/LyricServices.h"
#include "playback/AudioInfo.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

class QueueController;

// The cover request of a queue entry: an album image.
struct EntryCoverRequest
{
    QString albumId;
    QString coverArtId;
    QString album;
    QString artist;
    // The client of this server answers it.
    QString serverId;
};

struct EntryCoverResult
{
    std::optional<QUrl> remoteUrl;
    // The downloaded cover image file.
    std::optional<QString> file;
};

// The colours of a cover image, drawn for the theme in use; none when they
// cannot be drawn.
class CoverColoring
{
public:
    virtual ~CoverColoring() = default;
    virtual QCoro::Task<std::optional<CoverColors>> colorsOf(QImage image) = 0;
};

// The cover lookup of the lyric and text services. May throw.
class CoverLookup
{
public:
    virtual ~CoverLookup() = default;
    virtual QCoro::Task<EntryCoverResult> fetchCover(EntryCoverRequest request) = 0;
};

// Finds no cover; stands in until the lyric services are wired in.
class NoCoverLookup : public CoverLookup
{
public:
    QCoro::Task<EntryCoverResult> fetchCover(EntryCoverRequest) override { co_return EntryCoverResult {}; }
};

// Asks the cover lookup of the text services, with the client of the entry's
// own server, which may not be the current one.
class ServerCoverLookup : public CoverLookup
{
public:
    explicit ServerCoverLookup(CoverServices covers)
        : m_covers(std::move(covers))
    {
    }
    QCoro::Task<EntryCoverResult> fetchCover(EntryCoverRequest request) override;

private:
    CoverServices m_covers;
};

// The server lyrics loader: fetches lyrics for a current entry that has none,
// stores them, and fills the entry's parsed lyrics. May throw.
class CurrentLyricsLoader
{
public:
    virtual ~CurrentLyricsLoader() = default;
    virtual QCoro::Task<void> load(QueueController& controller, LibrarySong row, QString songId) = 0;
};

// Fetches nothing; only fills the parsed lyrics from the entry's own lyric.
class OwnLyricsOnly : public CurrentLyricsLoader
{
public:
    QCoro::Task<void> load(QueueController& controller, LibrarySong row, QString songId) override;
};

// Runs the lyric sources' loader over the queue's current entry.
class SourcedLyrics : public CurrentLyricsLoader
{
public:
    explicit SourcedLyrics(LyricServices services)
        : m_services(std::move(services))
    {
    }
    QCoro::Task<void> load(QueueController& controller, LibrarySong row, QString songId) override;

private:
    LyricServices m_services;
};

// Does the text hold at least one timed LRC line ("[mm:ss.xx] ...")?
bool hasTimedLyricLines(const QString& text);
