#pragma once

#include "servers/http/HttpRequest.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class HttpClient;

// Downloaded images by key, one file per key in one folder. A file's extension
// follows the content type of the answer it holds, so a text answer (an error
// page, a JSON error) is told apart from an image by its name.
class ImageCache
{
public:
    // Without a client only what is cached already is found.
    ImageCache(QString folder, HttpClient* http);

    // "assets" in the per-user cache root. The cache keeps no state besides
    // its folder, so every caller may make its own on it.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }
    // The cached file of the key, or none.
    std::optional<QString> cachedFile(const QString& key) const;
    // The cached file, else the answer to the request stored under the key.
    // With hopByHop the request's redirects go through sendFollowingSafely.
    // Fails with HttpError when the request fails.
    QCoro::Task<QString> getFile(QString key, HttpRequest request, bool hopByHop = false);
    void remove(const QString& key);

    // ".jpg", ".png", ..., ".txt", ".html", ".json", ".xml"; ".bin" for others.
    static QString extensionFor(const QByteArray& contentType);

private:
    QString baseName(const QString& key) const;

    QString m_folder;
    HttpClient* m_http;
};
