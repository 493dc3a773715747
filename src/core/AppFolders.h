#pragma once

#include <QString>

// The platform folders the application keeps its files in. Paths are absolute and
// carry no trailing separator; none of these functions creates a folder.

// The per-user application data folder (XDG data home + application name).
QString applicationSupportDir();
// Where short-lived files go; the operating system may clear it.
QString temporaryDir();
// The root of the application's caches: "tl_caches" in the application data folder.
QString cacheRootDir();
// The folder of the daily log files: "logs" inside the cache root.
QString logFolder();

// Creates "tl_caches" in `base` and "songs" inside it, each only when missing
// and without creating parents. False when a folder could not be made.
bool ensureTempCacheFolders(const QString& base);
