#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "lyrics/LyricServices.h"
#include "model/Lrc.h"
#include "servers/ServerResults.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class HttpClient;

// Lyrics come from the song's music server or from the lyric interface the user
// configured ("lyricUrl" of "custom_api"), in the order "preferServerApi" gives,
// each falling back to the other when it has none.

// "LyricsInfo{title: ..., artist: ..., id: ..., plugin: ..., lyric: ...}".
QString lyricsInfoDebugText(const LyricsInfo& info);

struct FindLyricsOptions
{
    std::optional<QString> title; // else the song's title
    std::optional<QString> artist; // else the song's artists joined by "/"
    int limit = 1;
    // Which source to ask first; without one "preferServerApi" decides. Without
    // a lyric interface the server is asked whatever this says.
    std::optional<DataSourceType> source;
};

struct FoundLyrics
{
    // The source that answered; none when no search was possible.
    DataSourceType source = DataSourceType::none;
    QList<LyricsInfo> lyrics;
};

// Only the first entry of a source's list decides whether it has lyrics.
// Without a current server client or a usable network nothing is asked. A
// failed server lookup is logged and counts as one without lyrics.
QCoro::Task<FoundLyrics> findLyrics(LyricServices services, LibrarySong song, FindLyricsOptions options = {});

struct CustomLyricsQuery
{
    QString url;
    QString title;
    QString artist;
    QString album;
    int durationSeconds = 0;
    int limit = 1;
    std::optional<QString> path;
    // Sent as "Authorization" when present, also when empty.
    std::optional<QString> authentication;
};

// GET of the lyric interface. A JSON answer is a list of lyric objects; any
// other answer is one lyric. Failures are logged and give an empty list.
QCoro::Task<QList<LyricsInfo>> fetchCustomLyrics(HttpClient& http, CustomLyricsQuery query);

struct LyricsConfirmation
{
    QString url;
    QString title;
    QString artist;
    QString album;
    QString lyrics;
    std::optional<QString> lyricsId;
    std::optional<QString> path;
    std::optional<QString> authentication;
};

// Tells the lyric interface which lyric the user applied. Never throws.
QCoro::Task<bool> confirmLyrics(HttpClient& http, LyricsConfirmation confirmation);

// What the lyric loader needs of the play queue's current entry. Playback
// implements it over its queue; it must outlive every load it is given to.
class CurrentLyricEntry
{
public:
    virtual ~CurrentLyricEntry() = default;
    // The id of the current queue song; none when nothing is queued.
    virtual std::optional<QString> currentSongId() const = 0;
    // Its lyric (the saved lyrics when not blank, else the song's own).
    virtual std::optional<QString> currentLyric() const = 0;
    virtual void setCurrentLyric(const QString& lyric) = 0;
    // None clears the split lyric.
    virtual void setCurrentSplitLyric(std::optional<SplitLyric> split) = 0;
};

// Run by the queue controller each time a song becomes current: a song without
// a lyric gets one from the lyric sources, saved as its local lyrics, as long
// as it is still current when the answer comes; then the entry's split lyric
// follows its lyric.
class ServerLyricsLoader
{
public:
    ServerLyricsLoader(CurrentLyricEntry& entry, LyricServices services)
        : m_entry(entry)
        , m_services(std::move(services))
    {
    }
    QCoro::Task<void> load(LibrarySong song, QString songId);

private:
    CurrentLyricEntry& m_entry;
    LyricServices m_services;
};
