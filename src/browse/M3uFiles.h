#pragma once

#include "library/LibraryRows.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One song of a playlist file: the display text of its "#EXTINF" line split
// into artist and title, and the path line under it.
struct M3uEntry
{
    QString title;
    std::optional<QString> artist;
    std::optional<QString> path;
};

struct M3uPlaylist
{
    std::optional<QString> name;
    QList<M3uEntry> entries;
};

// What a playlist file may hold: bigger files are refused before they are
// read whole, so an import never takes the memory or the time of a runaway file.
inline constexpr qint64 m3uMaxFileBytes = 32 * 1024 * 1024;
inline constexpr qsizetype m3uMaxEntries = 50000;

// Why a playlist file was not read: `tooLarge` for a file beyond the bounds
// above, otherwise a file that is not a playlist (or not readable at all).
struct M3uReadError
{
    QString reason;
    bool tooLarge = false;
};

// The text of an extended M3U file: "#EXTM3U", "#PLAYLIST:<name>", then per
// song "#EXTINF:<seconds>,<artists joined with '/'> - <title>" and, when the
// song has one, its server path. Lines end in "\n", the last one without.
// Written so that parseM3u reads back the same entries and no text of a song
// can make a line of its own: line breaks and other control characters in
// the name, artists and title become blanks; an artist text holding " - " is
// also given on an "#EXTART:" line before its entry; a path that would read
// as a comment ("#...") is written as "./#..."; a path holding control
// characters, or blanks at either end, as a percent-encoded "file://" line.
QByteArray m3uText(const QString& name, const QList<LibrarySong>& songs);

// Writes the file under "<filePath>.temp", flushes it to disk and renames it
// over the target, so a failed write never leaves half a playlist in its place.
// False (logged) on any error.
bool writeM3u(const QString& name, const QString& filePath, const QList<LibrarySong>& songs);

// Reads what m3uText writes, also with CRLF line ends. The display text is cut
// at the first "," after the duration and at the first " - " (after the
// artist of a preceding "#EXTART:" line when the text starts with it), so
// titles with commas or hyphens read back whole; "<artist> -" is an empty
// title. None, with the reason in `error`, for a file that is not UTF-8, a
// path before the first entry, an "#EXTINF" line without a comma, or more
// than m3uMaxEntries entries or m3uMaxFileBytes bytes.
std::optional<M3uPlaylist> parseM3u(const QByteArray& text, M3uReadError* error = nullptr);
std::optional<M3uPlaylist> parseM3uFile(const QString& filePath, M3uReadError* error = nullptr);
