/*
 * Keeps HTTP answers as files in one folder and fetches an answer when the key has no usable file
 * there. getFile looks on disk first, then sends the request, clears what is left under the key
 * and writes the body. The file name is the hashed key plus an extension taken from the content
 * type, so lookup and removal match the hash with any extension.
 */
#include "covers/ImageCache.h"

#include "core/AppFolders.h"
#include "core/Helpers.h"
#include "covers/SafeRedirects.h"
#include "servers/http/HttpClient.h"
#include "servers/http/MSError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Longest image answer kept; a larger body is not a cover.
constexpr qsizetype maxImageBytes = 32 * 1024 * 1024;

} // namespace

ImageCache::ImageCache(QString folder, HttpClient* http)
    : m_folder(std::move(folder))
    , m_http(http)
{
}

QString ImageCache::defaultFolder()
{
    return cacheRootDir() + u"/assets"_s;
}

// Parameters and letter case do not count: "Image/JPEG; q=1" is cut to "image/jpeg" and gives
// ".jpg". An empty type matches nothing and ends as ".bin".
QString ImageCache::extensionFor(const QByteArray& contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    static const std::array<std::pair<QByteArrayView, QStringView>, 11> known { {
        { "image/jpeg", u".jpg" },
        { "image/jpg", u".jpg" },
        { "image/png", u".png" },
        { "image/webp", u".webp" },
        { "image/gif", u".gif" },
        { "image/bmp", u".bmp" },
        { "text/plain", u".txt" },
        { "text/html", u".html" },
        { "application/json", u".json" },
        { "text/xml", u".xml" },
        { "application/xml", u".xml" },
    } };
    for (const auto& [name, extension] : known) {
        if (type == name)
            return extension.toString();
    }
    // Structured types missing from the table go by their suffix: "application/problem+json" gives
    // ".json".
    if (type.endsWith("+json"))
        return u".json"_s;
    if (type.endsWith("+xml"))
        return u".xml"_s;
    // Has to come after the table, or "text/html" would become ".txt".
    if (type.startsWith("text/"))
        return u".txt"_s;
    return u".bin"_s;
}

QString ImageCache::baseName(const QString& key) const
{
    // A hash has no slashes or wildcards, whatever the key holds, so it fits both a path and a
    // name filter.
    return md5Hex(key);
}

std::optional<QString> ImageCache::cachedFile(const QString& key) const
{
    const QDir dir(m_folder);
    const QFileInfoList found = dir.entryInfoList({ baseName(key) + u".*"_s }, QDir::Files);
    for (const QFileInfo& file : found) {
        // An empty file counts as missing, so the next getFile fetches again.
        if (file.size() > 0)
            return file.absoluteFilePath();
    }
    return std::nullopt;
}

void ImageCache::remove(const QString& key)
{
    QDir dir(m_folder);
    for (const QString& name : dir.entryList({ baseName(key) + u".*"_s }, QDir::Files))
        dir.remove(name);
}

// The cache object must live until the task ends, since m_folder is read after the await.
QCoro::Task<QString> ImageCache::getFile(QString key, HttpRequest request, bool hopByHop)
{
    if (const std::optional<QString> cached = cachedFile(key))
        co_return *cached;
    if (!m_http)
        throw HttpError(HttpErrorKind::unknown, request, u"No HTTP client to fetch the image"_s);
    // A larger body is refused as it arrives, not after it was read whole.
    request.maxBodySize = maxImageBytes;
    request.deadline = std::chrono::minutes(2);
    HttpResponse response;
    if (hopByHop)
        response = co_await sendFollowingSafely(*m_http, request);
    else
        response = co_await m_http->send(request);
    if (response.body.isEmpty() || response.body.size() > maxImageBytes)
        throw HttpError(HttpErrorKind::badResponse, request, u"No image in the answer"_s);
    if (!QDir().mkpath(m_folder))
        throw HttpError(HttpErrorKind::unknown, request, u"Cannot create the image cache folder"_s);
    // The new answer may have another extension than a file already there; without this, one key
    // could own both a ".txt" and a ".jpg".
    remove(key);
    const QString path = QDir(m_folder).filePath(baseName(key) + extensionFor(response.contentType()));
    // QSaveFile puts the file under its final name only at commit, so a failed write leaves no
    // partial image for cachedFile to find.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.commit())
        throw HttpError(HttpErrorKind::unknown, request, u"Cannot write the image: "_s + file.errorString());
    co_return path;
}
