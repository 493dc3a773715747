#pragma once

#include "playback/AppPaths.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The file-system side of the audio cache. Plain synchronous functions that
// the cache store runs on a worker thread. None of them follows a symbolic
// link or touches anything outside the folder it is given.

// A server text made one safe file-name component: path separators, NUL and
// other control characters become "_", "." and ".." and the empty text gain a
// leading "_", and the result is cut to `maxBytes` of UTF-8. Ordinary names
// come out unchanged.
QString sanitizeFileNameComponent(const QString& text, int maxBytes = 160);
// One part of a cache file name, one-to-one with the text: "%", "/", "\\",
// "." and control characters become "%" and two upper-case hex digits (a lone
// surrogate "%u" and four), everything else stays. A part that would be longer
// than `maxBytes` of UTF-8, or empty, is "%h" and the SHA-256 of the text in hex
// instead. Plain texts come out unchanged.
QString escapeCacheNamePart(const QString& text, int maxBytes = 160);
// The text of an escaped part; none for a hashed part or one that no text
// escapes to.
std::optional<QString> unescapeCacheNamePart(const QString& part);
// folder + "/" + name when the result stays directly inside the folder.
std::optional<QString> pathInsideFolder(const QString& folder, const QString& name);
// Is the path (lexically) the folder or below it?
bool isInsideFolder(const QString& path, const QString& folder);

struct CacheFileEntry
{
    QString path;
    QString fileName;
    qint64 size = 0;
    // The last write, read once.
    QDateTime time;
};

// The regular files of the folder (with its real subfolders when recursive).
// Symbolic links are left out and never followed.
QList<CacheFileEntry> listCacheFiles(const QString& folder, bool recursive);

// Deletes one regular file inside the folder. Refuses a path outside it or a
// symbolic link. An empty text on success, else why it failed.
QString removeCacheFile(const QString& path, const QString& folder);

// Makes the folder (with its parents) when missing and checks it is safe to
// keep caches in: a real folder, not a symbolic link, owned by this user. With
// privateMode set it is made readable by this user only. An empty text when
// safe, else the reason.
QString prepareOwnedFolder(const QString& folder, bool privateMode);
// A folder that exists is a real folder owned by this user; a missing one is fine.
QString checkOwnedFolderIfPresent(const QString& folder);

struct EvictionOutcome
{
    bool overLimit = false;
    qint64 usage = 0;
    qint64 freed = 0;
    int deleted = 0;
    QString error;
};
// When the folder holds at least `limit` bytes, deletes its oldest files until
// at most limit - limit/3 remain.
EvictionOutcome evictOldestFiles(const QString& folder, qint64 limit);

struct TrimOutcome
{
    int keys = 0;
    int deleted = 0;
    QString error;
};
// The part of a file name before its first ".": the entry id shared by a cache
// file, its marker and its pre-fetch.
QString cacheKeyOf(const QString& fileName);
// Keeps the files of the `keep` most recently written keys and deletes the rest.
TrimOutcome trimToNewestKeys(const QString& folder, int keep);

struct ClearOutcome
{
    int deleted = 0;
    QStringList errors;
};
// Deletes every file under the folder except those in `keep`; the folders stay.
ClearOutcome clearFolderFiles(const QString& folder, const QStringList& keep);

StorageUsage computeStorageUsage(const AppPaths& paths);

// "0 B", "512 B", "1.50 KB": powers of 1024 with the given decimals.
// The shell has the same rule for its pages; this copy keeps playback free of the shell.
QString formatStorageBytes(qint64 bytes, int decimals = 0);
