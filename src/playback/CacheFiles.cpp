/*
 * Names, lists, deletes and measures the files of the cache folders. Texts become file names
 * through the escape functions, and the path checks decide what counts as inside a folder.
 * Eviction, trimming and clearing share one course: list the files, choose among them, and hand
 * each chosen path to removeCacheFile, which checks it again on its own. The functions keep no
 * state between calls, and failures come back as texts, empty on success. The disk may change
 * between listing and deletion, so a file that is already gone counts as deleted.
 */
#include "playback/CacheFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

AppPaths AppPaths::underRoots(const QString& cacheRoot, const QString& applicationSupport)
{
    AppPaths paths;
    paths.temporaryFolder = QDir::cleanPath(cacheRoot);
    paths.applicationSupportFolder = QDir::cleanPath(applicationSupport);
    paths.musicFolder = paths.applicationSupportFolder + u"/songs"_s;
    paths.backgroundsFolder = paths.applicationSupportFolder + u"/tl_caches/bg"_s;
    paths.songsCacheFolder = paths.temporaryFolder + u"/tl_caches/songs"_s;
    paths.imageCacheFolder = paths.temporaryFolder + u"/tl_caches/assets"_s;
    return paths;
}

AppPaths AppPaths::platform()
{
    return underRoots(QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString sanitizeFileNameComponent(const QString& text, int maxBytes)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        name.append(u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f ? QChar(u'_') : c);
    }
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        name.prepend(u'_');
    // Cuts one UTF-16 unit at a time and measures the UTF-8 size anew. When a cut takes the second
    // half of a surrogate pair, the first half goes too, so that no broken character stays at the
    // end.
    while (name.size() > 1 && name.toUtf8().size() > maxBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return name;
}

QString escapeCacheNamePart(const QString& text, int maxBytes)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A complete surrogate pair is one character and is copied whole. A lone half has no UTF-8
        // form of its own, so it is spelled out below, such as "%uD800"; otherwise different texts
        // could end up as the same file name.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            name.append(text.at(i));
            name.append(text.at(++i));
        } else if (QChar::isSurrogate(u)) {
            name.append(u"%u"_s + QString::number(u, 16).toUpper().rightJustified(4, u'0'));
        } else if (u == u'%' || u == u'/' || u == u'\\' || u == u'.' || u < 0x20 || u == 0x7f) {
            // "a/b.c" becomes "a%2Fb%2Ec". Escaping "%" itself keeps the mapping one-to-one: the
            // text "%2F" becomes "%252F" and cannot be mistaken for an escaped slash. Escaping "."
            // keeps a part whole for cacheKeyOf, which cuts at the first dot.
            name.append(u'%' + QString::number(u, 16).toUpper().rightJustified(2, u'0'));
        } else {
            name.append(QChar(u));
        }
    }
    // The "%h" mark cannot clash with an escaped character, because "h" is no hex digit and a
    // literal "%" is written "%25".
    if (name.isEmpty() || name.toUtf8().size() > maxBytes)
        return u"%h"_s
            + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    return name;
}

// Decodes first, then escapes the result again and compares. That rejects other spellings of a
// text: "%41" decodes to "A", but "A" escapes to itself, so "%41" gives none. Lower-case digits
// and an empty part fail the same way. The comparison lifts the length limit, so that a long part
// is not turned into a hash.
std::optional<QString> unescapeCacheNamePart(const QString& part)
{
    if (part.startsWith(u"%h"_s))
        return std::nullopt;
    QString text;
    text.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part.at(i) != u'%') {
            text.append(part.at(i));
            continue;
        }
        // Near the end of the part mid() returns fewer characters, which the size check below
        // turns into a failure. For "%2F" the digits are "2F", and the index moves on by 2, with
        // the loop adding the third step.
        const bool wide = part.mid(i + 1, 1) == u"u"_s;
        const QString digits = part.mid(i + (wide ? 2 : 1), wide ? 4 : 2);
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        if (!ok || digits.size() != (wide ? 4 : 2))
            return std::nullopt;
        text.append(QChar(char16_t(value)));
        i += wide ? 5 : 2;
    }
    // Only the one spelling that the escape gives stands for a text.
    if (escapeCacheNamePart(text, std::numeric_limits<int>::max()) != part)
        return std::nullopt;
    return text;
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString cleanPath = QDir::cleanPath(path);
    QString cleanFolder = QDir::cleanPath(folder);
    if (cleanFolder.isEmpty())
        return false;
    if (cleanPath == cleanFolder)
        return true;
    // The closing slash makes the prefix end at a folder boundary: without it "/c/songs2/a" would
    // pass as lying inside "/c/songs".
    if (!cleanFolder.endsWith(u'/'))
        cleanFolder += u'/';
    return cleanPath.startsWith(cleanFolder);
}

std::optional<QString> pathInsideFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/')
        || name.contains(QChar(0)))
        return std::nullopt;
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(cleanFolder + u'/' + name);
    if (QFileInfo(path).path() != cleanFolder)
        return std::nullopt;
    return path;
}

QList<CacheFileEntry> listCacheFiles(const QString& folder, bool recursive)
{
    QList<CacheFileEntry> files;
    // Without FollowSymlinks the walk does not descend into linked folders.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Folders are in the filter only so that the walk reports them, and they are dropped here.
        // The link test is needed beside isFile(), which answers for the target of a link.
        if (info.isSymLink() || !info.isFile())
            continue;
        files.append({ info.filePath(), info.fileName(), info.size(), info.lastModified() });
    }
    return files;
}

// Checks the path as text first, then the file itself, then the real location of its parent, and
// deletes only after all three. The folder itself is refused as well. Callers treat a non-empty
// result as "not deleted".
QString removeCacheFile(const QString& path, const QString& folder)
{
    const QString cleanPath = QDir::cleanPath(path);
    if (!isInsideFolder(cleanPath, folder) || cleanPath == QDir::cleanPath(folder))
        return u"outside the cache folder: "_s + path;
    struct stat status
    {
    };
    const QByteArray native = QFile::encodeName(cleanPath);
    // lstat looks at the link itself where stat would look at its target, so the link test below
    // depends on it. A missing file is a success, since the wanted state is already reached.
    if (::lstat(native.constData(), &status) != 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(status.st_mode))
        return u"a symbolic link: "_s + path;
    if (!S_ISREG(status.st_mode))
        return u"not a file: "_s + path;
    // A linked folder on the way would lead outside.
    const QString realParent = QFileInfo(QFileInfo(cleanPath).path()).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a folder that vanished
    // meanwhile ends in a refusal.
    if (realParent.isEmpty() || realFolder.isEmpty() || !isInsideFolder(realParent, realFolder))
        return u"outside the cache folder: "_s + path;
    // The file can disappear between lstat and here, which again counts as success.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

namespace {

// Expects a status from lstat; one from stat would never show a link.
QString checkStatus(const QString& folder, const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
        return u"is a symbolic link: "_s + folder;
    if (!S_ISDIR(status.st_mode))
        return u"is not a folder: "_s + folder;
    if (status.st_uid != ::geteuid())
        return u"belongs to another user: "_s + folder;
    return {};
}

} // namespace

QString checkOwnedFolderIfPresent(const QString& folder)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno)) + u": "_s + folder;
    return checkStatus(folder, status);
}

QString prepareOwnedFolder(const QString& folder, bool privateMode)
{
    if (folder.isEmpty())
        return u"no folder"_s;
    struct stat status
    {
    };
    const QByteArray native = QFile::encodeName(folder);
    if (::lstat(native.constData(), &status) != 0) {
        if (errno != ENOENT)
            return QString::fromLocal8Bit(std::strerror(errno)) + u": "_s + folder;
        if (!QDir().mkpath(folder))
            return u"cannot be created: "_s + folder;
        // Reads the status again after creation, so that the checks below judge what now stands at
        // the path.
        if (::lstat(native.constData(), &status) != 0)
            return QString::fromLocal8Bit(std::strerror(errno)) + u": "_s + folder;
    }
    const QString problem = checkStatus(folder, status);
    if (!problem.isEmpty())
        return problem;
    // Comes after the checks because chmod follows links. Only the nine permission bits are
    // compared: a folder with 0755 is changed to 0700, and one that already has 0700 is left
    // alone.
    if (privateMode && (status.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return u"cannot be made private: "_s + folder;
    return {};
}

// Reports the usage measured before any deletion; what went is in freed and deleted. The first
// failed deletion ends the run, so the folder may then still be above the target.
EvictionOutcome evictOldestFiles(const QString& folder, qint64 limit)
{
    EvictionOutcome outcome;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return outcome;
    limit = std::max<qint64>(limit, 0);
    QList<CacheFileEntry> files = listCacheFiles(folder, true);
    for (const CacheFileEntry& file : files)
        outcome.usage += file.size;
    // A folder exactly at the limit counts as over it. With a limit of 0, or a negative one raised
    // to 0, every listed file is due for deletion.
    if (outcome.usage < limit)
        return outcome;
    outcome.overLimit = true;
    // Times were read once by the listing; the sort only compares them.
    std::stable_sort(files.begin(), files.end(), [](const CacheFileEntry& a, const CacheFileEntry& b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });
    // Going a third below the limit leaves room before the next eviction. With a limit of 900 the
    // bound is 600: files of 1000 in total are deleted oldest first until 600 or less remain.
    const qint64 bound = limit - limit / 3;
    qint64 usage = outcome.usage;
    for (const CacheFileEntry& file : files) {
        if (usage <= bound)
            break;
        const QString error = removeCacheFile(file.path, folder);
        if (!error.isEmpty()) {
            outcome.error = error;
            break;
        }
        usage -= file.size;
        outcome.freed += file.size;
        ++outcome.deleted;
    }
    return outcome;
}

// "12.mp3" and "12.mp3.part" both give "12", so files of one entry are kept or deleted together. A
// name that starts with a dot has an empty key.
QString cacheKeyOf(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

// Ranks keys, not files: the newest file of a key speaks for all its files. With keep at 1,
// "a.mp3" from 10:00, "a.part" from 12:00 and "b.mp3" from 11:00, key "a" stays with both files
// and "b.mp3" goes.
TrimOutcome trimToNewestKeys(const QString& folder, int keep)
{
    TrimOutcome outcome;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return outcome;
    const QList<CacheFileEntry> files = listCacheFiles(folder, true);
    QHash<QString, QDateTime> latest;
    for (const CacheFileEntry& file : files) {
        const QString key = cacheKeyOf(file.fileName);
        auto found = latest.find(key);
        if (found == latest.end())
            latest.insert(key, file.time);
        else if (file.time > *found)
            *found = file.time;
    }
    outcome.keys = int(latest.size());
    if (outcome.keys <= keep)
        return outcome;
    QList<std::pair<QString, QDateTime>> keys;
    for (auto it = latest.cbegin(); it != latest.cend(); ++it)
        keys.append({ it.key(), it.value() });
    // Equal times are ordered by key, because the hash hands out its keys in no fixed order and
    // the choice would otherwise vary.
    std::sort(keys.begin(), keys.end(),
        [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    QSet<QString> kept;
    for (int i = 0; i < keep && i < keys.size(); ++i)
        kept.insert(keys.at(i).first);
    for (const CacheFileEntry& file : files) {
        if (kept.contains(cacheKeyOf(file.fileName)))
            continue;
        const QString error = removeCacheFile(file.path, folder);
        if (!error.isEmpty()) {
            outcome.error = error;
            break;
        }
        ++outcome.deleted;
    }
    return outcome;
}

// Unlike eviction and trimming, this goes on after a failed deletion and collects each error. The
// paths in `keep` are matched as cleaned text without resolving links, so they must be spelled
// with the same folder path as the one given.
ClearOutcome clearFolderFiles(const QString& folder, const QStringList& keep)
{
    ClearOutcome outcome;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return outcome;
    QSet<QString> kept;
    for (const QString& path : keep)
        kept.insert(QDir::cleanPath(path));
    for (const CacheFileEntry& file : listCacheFiles(folder, true)) {
        if (kept.contains(QDir::cleanPath(file.path)))
            continue;
        const QString error = removeCacheFile(file.path, folder);
        if (error.isEmpty())
            ++outcome.deleted;
        else
            outcome.errors.append(error);
    }
    return outcome;
}

// Gathers files from both roots first, then sorts each into exactly one sum. With the cache off,
// the temporary folder is skipped and only the application support files count.
StorageUsage computeStorageUsage(const AppPaths& paths)
{
    QList<CacheFileEntry> collected;
    if (paths.cacheEnabled && !paths.temporaryFolder.isEmpty()) {
        QDirIterator it(paths.temporaryFolder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Only entries directly under the temporary folder whose path ends in "tl_caches" are
            // measured; the rest of that folder is ignored.
            if (info.isSymLink() || !info.filePath().endsWith(u"tl_caches"_s))
                continue;
            if (info.isFile())
                collected.append({ info.filePath(), info.fileName(), info.size(), {} });
            else if (info.isDir())
                collected += listCacheFiles(info.filePath(), true);
        }
    }
    if (!paths.applicationSupportFolder.isEmpty()) {
        for (const CacheFileEntry& file : listCacheFiles(paths.applicationSupportFolder, true)) {
            // Files in the music folder enter none of the three sums. If no music folder is set,
            // isInsideFolder is false and nothing is left out.
            if (!isInsideFolder(file.path, paths.musicFolder))
                collected.append(file);
        }
    }
    StorageUsage usage;
    for (const CacheFileEntry& file : collected) {
        if (isInsideFolder(file.path, paths.songsCacheFolder))
            usage.songBytes += file.size;
        else if (isInsideFolder(file.path, paths.imageCacheFolder))
            usage.metadataBytes += file.size;
        else
            usage.systemBytes += file.size;
    }
    return usage;
}

// The logarithm to base 1024 picks the unit. For 1536 bytes it is about 1.06, so e is 1 and two
// decimals give "1.50 KB"; with none the value rounds to "2 KB".
QString formatStorageBytes(qint64 bytes, int decimals)
{
    // Also keeps zero and negative sizes away from the logarithm.
    if (bytes < 1)
        return u"0 B"_s;
    static const char* const units[] = { " B", " KB", " MB", " GB", " TB" };
    int e = int(std::floor(std::log(double(bytes)) / std::log(1024.0)));
    // Beyond the last unit the number simply grows, such as "2048 TB".
    e = std::clamp(e, 0, 4);
    const double value = double(bytes) / std::pow(1024.0, e);
    return QString::number(value, 'f', decimals) + QLatin1StringView(units[e]);
}
