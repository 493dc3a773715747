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

// The text of an extended M3U file: "#EXTM3U", "#PLAYLIST:<name>", then per
// song "#EXTINF:<seconds>,<artists joined with '/'> - <title>" and, when the
// song has one, its server path. Lines end in "\n", the last one without.
QByteArray m3uText(const QString& name, const QList<LibrarySong>& songs);

// Writes the file under "<filePath>.temp", flushes it to disk and renames it
// over the target, so a failed write never leaves half a playlist in its place.
// False (logged) on any error.
bool writeM3u(const QString& name, const QString& filePath, const QList<LibrarySong>& songs);

// Reads what m3uText writes, also with CRLF line ends. The display text is cut
// at the first "," after the duration and at the first " - ", so titles with
// commas or hyphens read back whole. None, with the reason in `error`, for a
// file that is not UTF-8, a path before the first entry or an "#EXTINF" line
// without a comma.
std::optional<M3uPlaylist> parseM3u(const QByteArray& text, QString* error = nullptr);
std::optional<M3uPlaylist> parseM3uFile(const QString& filePath, QString* error = nullptr);
