#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "preferences/CustomApiSettings.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "shell/Navigation.h"
#include "shell/UserPrompts.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class AppSettings;
class EventBus;

// What the song details page reads, looks up and opens beyond the pages and
// the prompts: the song, its lyrics, its cover and its artist.
class SongDetailsSources
{
public:
    virtual ~SongDetailsSources() = default;

    // The song by its server id: from the server in direct mode or with
    // `force`, else from the library; none without a current server.
    virtual QCoro::Task<std::optional<LibrarySong>> fetchSongDetail(QString songId, bool force) = 0;
    // The first lyric text the lyric sources find for the song, none when they find none.
    virtual QCoro::Task<std::optional<QString>> findLyrics(LibrarySong song) = 0;
    virtual QCoro::Task<void> saveLocalSongInfo(LocalSongInfo info) = 0;
    // Drops the album's cached cover and fetches it again.
    virtual void refreshCover(const LibrarySong& song) = 0;
    // Finds the song's artist and opens its page.
    virtual void openArtistOfSong(const QString& songId) = 0;
    // Opens the outside detail site's address as it is, in the system's
    // browser; false when it could not be opened.
    virtual bool openDetailSite(const QUrl& url) = 0;

    // One that finds nothing and opens nothing.
    static SongDetailsSources& none();
};

// What the song details page reaches. Never null; each stands for nothing
// until given, the bus and the settings stay null then.
struct SongDetailsServices
{
    SongDetailsServices() = default;
    SongDetailsServices(SongDetailsSources& sources, CurrentServer& server, Connectivity& connectivity,
        UserPrompts& prompts, Navigation& navigation, EventBus& bus, AppSettings* settings)
        : sources(&sources)
        , server(&server)
        , connectivity(&connectivity)
        , prompts(&prompts)
        , navigation(&navigation)
        , bus(&bus)
        , settings(settings)
    {
    }

    SongDetailsSources* sources = &SongDetailsSources::none();
    CurrentServer* server = &CurrentServer::none();
    Connectivity* connectivity = &Connectivity::none();
    UserPrompts* prompts = &UserPrompts::none();
    Navigation* navigation = &Navigation::none();
    EventBus* bus = nullptr;
    // Its custom_api group offers the outside detail site.
    AppSettings* settings = nullptr;
};

// The pattern and the replacement of a path rule "pattern,replacement": split
// at the first comma not preceded by a backslash, every "\," in either part a
// plain comma; without such a comma the whole text is the pattern.
std::pair<QString, QString> splitEscapedPair(const QString& text);
// The outside detail site's address for a song path: the site's URL with the
// query items target=detail and path (after the path rule, plain text, first
// occurrence only). None for a URL that is not http or https.
std::optional<QUrl> songDetailSiteUrl(const QString& siteUrl, const QString& pathRule, const QString& songPath);
// Whole minutes (at least two digits, not capped at 59), ":" and two-digit seconds.
QString formatSongDuration(int seconds);
// The shortest text that reads back as the same number, with at least one
// digit after the point ("0.0", "-6.5", "0.988").
QString formatShortestDecimal(double value);
// The lyric text the song shows: its saved lyrics when set (even empty), else its own.
QString shownLyricText(const LibrarySong& song);

// One row of the details list.
struct SongDetailsRow
{
    QString key;
    QString label;
    QString value;
    QString icon;
    bool tappable = false;
};

struct SongDetailsSection
{
    QString title;
    QList<SongDetailsRow> rows;
};

// The songs page of the song's album.
QString songAlbumLocation(const LibrarySong& song);

// The sections of the page for the song (or none, loading) on a server kind.
QList<SongDetailsSection> songDetailsSections(const std::optional<LibrarySong>& song, MusicServerType serverType);
