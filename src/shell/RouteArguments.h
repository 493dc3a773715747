#pragma once

#include "core/PageInfo.h"
#include "library/LibraryRows.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What a page is built with, one type per route that takes anything: read
// from the location's path and query (and the object handed with the
// navigation) by the route table, given to the page as `routeArguments`, read
// by the page through its properties or handed on whole to its view model.

// "/search" and "/search/:keyword": the keyword, empty for the history.
struct SearchRoute
{
    Q_GADGET
    QML_VALUE_TYPE(searchRoute)
    Q_PROPERTY(QString keyword MEMBER keyword)
public:
    QString keyword;

    bool operator==(const SearchRoute&) const = default;
};

// "/songs": the list the page shows and the key that tells two lists apart.
struct SongsRoute
{
    Q_GADGET
    QML_VALUE_TYPE(songsRoute)
    // The list as the texts the TV page reads ("type", "pageTitle", ...).
    Q_PROPERTY(QVariantMap pageTexts READ pageTexts)
    Q_PROPERTY(QString pageKey MEMBER pageKey)
public:
    PageInfo pageInfo;
    // The query of the location: two song lists with different queries are different pages.
    QString pageKey;

    QVariantMap pageTexts() const
    {
        QVariantMap texts;
        const QMap<QString, QString> pairs = pageInfo.toQuery();
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
            texts.insert(it.key(), it.value());
        return texts;
    }
    bool operator==(const SongsRoute&) const = default;
};

// "/albums" and "/genres/detail": the genre the genre page handed with the
// navigation; for the albums, none is the whole library.
struct GenreRoute
{
    Q_GADGET
    QML_VALUE_TYPE(genreRoute)
    Q_PROPERTY(bool hasGenre MEMBER hasGenre)
    Q_PROPERTY(QString genreId MEMBER genreId)
    Q_PROPERTY(QString name MEMBER name)
public:
    bool hasGenre = false;
    QString genreId;
    QString name;

    bool operator==(const GenreRoute&) const = default;
};

// "/data_transfer": where the data goes, or what came in.
struct DataTransferRoute
{
    Q_GADGET
    QML_VALUE_TYPE(dataTransferRoute)
    Q_PROPERTY(QString targetUrl MEMBER targetUrl)
    Q_PROPERTY(QString targetName MEMBER targetName)
    Q_PROPERTY(bool isSender MEMBER isSender)
    Q_PROPERTY(QString payload MEMBER payload)
public:
    QString targetUrl;
    QString targetName;
    bool isSender = false;
    // The received data as JSON text, "{}" for none.
    QString payload = QStringLiteral("{}");

    bool operator==(const DataTransferRoute&) const = default;
};

// "/settings/libraries/:id" and its password and nickname pages, and the
// connection lines of "/settings/libraries/hosts": the library's server.
struct LibraryRoute
{
    Q_GADGET
    QML_VALUE_TYPE(libraryRoute)
    Q_PROPERTY(QString serverId MEMBER serverId)
public:
    QString serverId;

    bool operator==(const LibraryRoute&) const = default;
};

// "/settings/host/edit": the line to change (none: a new one) and the list it belongs to.
struct HostLineRoute
{
    Q_GADGET
    QML_VALUE_TYPE(hostLineRoute)
    Q_PROPERTY(QString url READ urlText)
    Q_PROPERTY(QObject* lines READ linesObject)
public:
    std::optional<QString> url;
    QPointer<QObject> lines;

    QString urlText() const { return url.value_or(QString()); }
    QObject* linesObject() const { return lines.data(); }
    bool operator==(const HostLineRoute&) const = default;
};

// "/song_info" and "/lyrics_info": the song, none when the location names none.
struct SongRoute
{
    Q_GADGET
    QML_VALUE_TYPE(songRoute)
    Q_PROPERTY(QString songId READ songIdText)
    Q_PROPERTY(bool hasSong READ hasSong)
public:
    std::optional<QString> songId;

    QString songIdText() const { return songId.value_or(QString()); }
    bool hasSong() const { return songId.has_value(); }
    bool operator==(const SongRoute&) const = default;
};

// "/text_viewer": the title and the text.
struct TextViewerRoute
{
    Q_GADGET
    QML_VALUE_TYPE(textViewerRoute)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString text MEMBER text)
public:
    QString title;
    QString text;

    bool operator==(const TextViewerRoute&) const = default;
};

// "/url_viewer": the address.
struct UrlViewerRoute
{
    Q_GADGET
    QML_VALUE_TYPE(urlViewerRoute)
    Q_PROPERTY(QString url MEMBER url)
public:
    QString url;

    bool operator==(const UrlViewerRoute&) const = default;
};

// The artist routes' type, ArtistRoute, is in RouteTable.h beside the reader
// of the colours it carries.

// "/duplicate_detail": the copies of one song, none when the location names none.
struct DuplicateRoute
{
    Q_GADGET
    QML_VALUE_TYPE(duplicateRoute)
public:
    std::optional<QStringList> songIds;

    bool operator==(const DuplicateRoute&) const = default;
};
