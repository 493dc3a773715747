#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "preferences/CustomApiSettings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the song details page reaches; every member may be empty.
struct SongDetailsServices
{
    // The song by its server id: from the server in direct mode or with
    // `force`, else from the library; none without a current server.
    std::function<QCoro::Task<std::optional<LibrarySong>>(QString songId, bool force)> fetchSongDetail;
    // The first lyric text the lyric sources find for the song, none when they find none.
    std::function<QCoro::Task<std::optional<QString>>(LibrarySong song)> findLyrics;
    std::function<QCoro::Task<void>(LocalSongInfo info)> saveLocalSongInfo;
    // Drops the album's cached cover and fetches it again.
    std::function<void(const LibrarySong& song)> refreshCover;
    std::function<void(const LibrarySong& song)> songUpdated;
    std::function<bool()> networkUsable;
    std::function<bool()> hasClient;
    // The current server's kind; Subsonic without one.
    std::function<MusicServerType()> serverType;
    std::function<CustomApiSettings()> customApi;
    std::function<void(const QString& text)> copyText;
    std::function<void(const QString& songId)> openArtistOfSong;
    std::function<void(const QString& location)> pushRoute;
    std::function<bool(const QUrl& url)> openLink;
    std::function<void()> showLoading;
    std::function<void()> dismissLoading;
    std::function<void(const QString& text)> showFailureToast;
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
