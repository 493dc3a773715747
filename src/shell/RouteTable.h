#pragma once

#include "core/PageInfo.h"
#include "library/LibraryRows.h"
#include "shell/CoverColorScheme.h"
#include "shell/RouteArguments.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

using RouteQuery = QMap<QString, QString>;

// One route of the table: its path below "/", its name (empty for routes
// without one) and the page it builds.
struct RouteSpec
{
    QString path;
    QString name;
    QString page;
    // Built by the TV page instead when TV mode is on; empty when there is none.
    QString tvPage;
};

// The routes in table order; "/" and "/now_playing" first.
const QList<RouteSpec>& routeTable();

// A location matched against the table.
struct ResolvedRoute
{
    const RouteSpec* spec = nullptr;
    QString location;
    QString path;
    QMap<QString, QString> pathParameters;
    RouteQuery query;
    // The page to build.
    QString page;
    // What the page is built with, by the table's rules: one of the types of
    // RouteArguments.h, none for a route that takes nothing.
    QVariant arguments;

    // The arguments as the route's type; none for another type or none at all.
    template<typename T> std::optional<T> argumentsAs() const
    {
        if (arguments.metaType() != QMetaType::fromType<T>())
            return std::nullopt;
        return arguments.value<T>();
    }
};

// Splits "/songs?type=album" into its path and decoded query.
std::pair<QString, RouteQuery> splitLocation(const QString& location);
// The location of a path with a query; keys in the order given.
QString buildLocation(const QString& path, const QList<std::pair<QString, QString>>& query);
// The route and page of a location, or none for a path the table lacks. `extra`
// is the object passed with the navigation.
std::optional<ResolvedRoute> resolveLocation(const QString& location, bool tvMode, const QVariant& extra = {});
// The path of a named route with its parameters filled in; none for an unknown name.
std::optional<QString> pathForName(const QString& name, const QMap<QString, QString>& pathParameters);

// The query readers of the routes.
using ArtistColors = CoverColorScheme;
LibraryArtist artistFromQuery(const RouteQuery& query);
QList<std::pair<QString, QString>> artistToQuery(const LibraryArtist& artist);
ArtistColors artistColorsFromQuery(const RouteQuery& query);
// None when the parameter is missing.
std::optional<QStringList> songIdsFromQuery(const RouteQuery& query);

// "/artist_info" and the two analyses of an artist's songs: the artist as the
// location tells it and, for the artist page, the colours of the cover the
// user came from.
struct ArtistRoute
{
    Q_GADGET
    QML_VALUE_TYPE(artistRoute)
    Q_PROPERTY(QString itemId READ itemId)
public:
    LibraryArtist artist;
    ArtistColors colors;

    QString itemId() const { return artist.itemId; }
};

DataTransferRoute dataTransferFromQuery(const RouteQuery& query, const QVariant& extra);

// A readable title for a page that is not built yet: "DownloadManagerPage" gives
// "Download Manager".
QString pageTitleOf(const QString& page);
