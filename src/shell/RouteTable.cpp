/*
 * Turns a location text into a page name with typed arguments, and builds such texts in the other
 * direction. resolveLocation splits the location into path and query, takes the first route of a
 * fixed table whose pattern fits, and has argumentsFor make the value that route's page expects.
 * pathForName and buildLocation produce paths and encoded queries, and artistToQuery writes the
 * keys that artistFromQuery reads. The table is shared by both directions and is built once.
 */
#include "shell/RouteTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// The order matters because the first match wins: `settings/libraries/hosts` must stand before
// `settings/libraries/:id`, which would take "hosts" for an id. An empty name keeps a route out of
// pathForName, and an empty last field means TV mode uses the ordinary page. argumentsFor compares
// these path texts literally, so a path changed here must be changed there as well.
const QList<RouteSpec>& routeTable()
{
    static const QList<RouteSpec> table {
        { u"/"_s, u"/"_s, u"HomePage"_s, u"TvHomePage"_s },
        { u"/now_playing"_s, u"nowPlaying"_s, u"NowPlayingPage"_s, u"TvNowPlayingPage"_s },
        { u"downloads"_s, u"downloads"_s, u"DownloadManagerPage"_s, {} },
        { u"search"_s, u"search"_s, u"SearchPage"_s, {} },
        { u"search/:keyword"_s, u"searchKeyword"_s, u"SearchPage"_s, {} },
        { u"songs"_s, u"songs"_s, u"SongsPage"_s, u"TvSongsPage"_s },
        { u"albums"_s, u"albums"_s, u"AlbumsPage"_s, u"TvAlbumsPage"_s },
        { u"artists"_s, u"artists"_s, u"ArtistsPage"_s, {} },
        { u"genres"_s, u"genres"_s, u"GenresPage"_s, {} },
        { u"genres/detail"_s, u"genresDetail"_s, u"GenreDetailPage"_s, {} },
        { u"qrcode/services"_s, u"qrcodeServices"_s, u"ReceiveDataPage"_s, {} },
        { u"qrcode/scanners"_s, u"qrcodeScanners"_s, u"QrScannerPage"_s, {} },
        { u"data_transfer"_s, u"dataTransfer"_s, u"DataTransferPage"_s, {} },
        { u"playlists/reorder"_s, u"playlistsReorder"_s, u"PlaylistReorderPage"_s, {} },
        { u"settings"_s, u"settings"_s, u"SettingsPage"_s, {} },
        { u"settings/libraries"_s, u"libraryListSettings"_s, u"LibraryListPage"_s, {} },
        { u"settings/libraries/hosts"_s, u"libraryHostSettings"_s, u"HostLinesPage"_s, {} },
        { u"settings/libraries/:id"_s, u"librarySettings"_s, u"LibraryManagementPage"_s, {} },
        { u"settings/libraries/:id/password"_s, u"libraryPasswordSettings"_s, u"LibraryPasswordPage"_s, {} },
        { u"settings/libraries/:id/nickname"_s, u"libraryNicknameSettings"_s, u"LibraryAliasPage"_s, {} },
        { u"settings/theme"_s, u"themeSettings"_s, u"ThemePage"_s, {} },
        { u"settings/storage"_s, {}, u"StorageManagementPage"_s, {} },
        { u"settings/feedback"_s, {}, u"FeedbackPage"_s, {} },
        { u"settings/about"_s, {}, u"AboutPage"_s, {} },
        { u"settings/developer"_s, {}, u"DeveloperPage"_s, {} },
        { u"settings/gesture"_s, {}, u"GestureSettingsPage"_s, {} },
        { u"settings/custom_api"_s, {}, u"CustomApiPage"_s, {} },
        { u"settings/custom_content"_s, {}, u"CustomContentPage"_s, {} },
        { u"settings/audio_quality"_s, {}, u"AudioQualityPage"_s, {} },
        { u"settings/theme/lyric"_s, {}, u"LyricStylePage"_s, {} },
        { u"settings/theme/custom_background"_s, {}, u"CustomBackgroundPage"_s, {} },
        { u"settings/transform/auto_download"_s, {}, u"AutoDownloadPage"_s, {} },
        { u"settings/lyrics"_s, {}, u"LyricSettingsPage"_s, {} },
        { u"settings/helps"_s, {}, u"HelpPage"_s, {} },
        { u"settings/helps/shortcuts"_s, {}, u"ShortcutsHelpPage"_s, {} },
        { u"settings/host/edit"_s, u"LibraryHostEditSettings"_s, u"HostLineEditPage"_s, {} },
        { u"settings/replay_gain"_s, {}, u"ReplayGainPage"_s, {} },
        { u"settings/long_audio"_s, {}, u"LongAudioPage"_s, {} },
        { u"settings/personalization"_s, {}, u"PersonalizationPage"_s, {} },
        { u"song_info"_s, u"songInfo"_s, u"SongDetailsPage"_s, {} },
        { u"text_viewer"_s, u"textViewer"_s, u"TextViewerPage"_s, {} },
        { u"url_viewer"_s, u"urlViewer"_s, u"UrlViewerPage"_s, {} },
        { u"log_viewer"_s, u"logViewer"_s, u"LogViewerPage"_s, {} },
        { u"lyrics_info"_s, {}, u"LyricsInfoPage"_s, {} },
        { u"artist_info"_s, u"artistInfo"_s, u"ArtistInfoPage"_s, {} },
        { u"http_info"_s, {}, u"RequestInspectorPage"_s, {} },
        { u"duplicate_detection"_s, {}, u"DuplicateDetectionPage"_s, {} },
        { u"duplicate_detail"_s, {}, u"DuplicateDetailPage"_s, {} },
        { u"unorganized_detail"_s, {}, u"UnorganizedSongsPage"_s, {} },
    };
    return table;
}

namespace {

// Most table paths have no leading slash; this gives them the form that splitLocation returns.
QString fullPath(const RouteSpec& spec)
{
    return spec.path.startsWith(u'/') ? spec.path : u'/' + spec.path;
}

QStringList segmentsOf(const QString& path)
{
    // Empty parts are dropped, so "/" has no segments and "a//b" equals "a/b".
    return path.split(u'/', Qt::SkipEmptyParts);
}

// Matches the path against the pattern; path parameters match one segment.
std::optional<QMap<QString, QString>> matchPath(const QString& pattern, const QString& path)
{
    const QStringList want = segmentsOf(pattern);
    const QStringList have = segmentsOf(path);
    // A parameter never spans several segments or none, so unequal counts cannot match.
    if (want.size() != have.size())
        return std::nullopt;
    // The pattern `settings/libraries/:id/password` on "/settings/libraries/7/password" yields id
    // = 7. Fixed segments must be equal, including their case.
    QMap<QString, QString> parameters;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want.at(i).startsWith(u':'))
            parameters.insert(want.at(i).mid(1), have.at(i));
        else if (want.at(i) != have.at(i))
            return std::nullopt;
    }
    return parameters;
}

// A missing key and an empty value both give an empty text; use optionalText where they must
// differ.
QString text(const RouteQuery& query, const QString& key)
{
    return query.value(key);
}

std::optional<QString> optionalText(const RouteQuery& query, const QString& key)
{
    if (!query.contains(key))
        return std::nullopt;
    return query.value(key);
}

// Gives a number only for a whole decimal text within the range of int: "12" gives 12, while a
// missing key, "", "12.5" and "abc" give nullopt.
std::optional<int> optionalInt(const RouteQuery& query, const QString& key)
{
    const QString value = query.value(key);
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

QVariant argumentsFor(const RouteSpec& spec, const QMap<QString, QString>& path, const RouteQuery& query,
    const QString& location, const QVariant& extra)
{
    // Despite its name, this is the route's path pattern and not its `name` field.
    const QString& name = spec.path;
    if (name == u"search"_s)
        return QVariant::fromValue(SearchRoute {});
    if (name == u"search/:keyword"_s)
        return QVariant::fromValue(SearchRoute { path.value(u"keyword"_s) });
    if (name == u"songs"_s) {
        // The key is the raw text after the first question mark, still encoded, so "a=1&b=2" and
        // "b=2&a=1" count as different pages.
        const qsizetype mark = location.indexOf(u'?');
        return QVariant::fromValue(
            SongsRoute { pageInfoFromQuery(query), mark < 0 ? QString() : location.mid(mark + 1) });
    }
    // The type must be exactly GenreRoute. Anything else handed over, or nothing, gives a default
    // one whose hasGenre is false.
    if (name == u"albums"_s || name == u"genres/detail"_s)
        return QVariant::fromValue(
            extra.metaType() == QMetaType::fromType<GenreRoute>() ? extra.value<GenreRoute>() : GenreRoute {});
    if (name == u"settings/libraries/hosts"_s) {
        // The library page hands itself; its server is all the lines need.
        const QObject* library = extra.value<QObject*>();
        // The id is read by property name, so the library page's class need not be known here;
        // without an object it is empty.
        return QVariant::fromValue(LibraryRoute { library ? library->property("serverId").toString() : QString() });
    }
    if (name == u"data_transfer"_s)
        return QVariant::fromValue(dataTransferFromQuery(query, extra));
    // The prefix covers the library's own page and its password and nickname pages, which all need
    // just the id.
    if (name.startsWith(u"settings/libraries/:id"_s))
        return QVariant::fromValue(LibraryRoute { path.value(u"id"_s) });
    if (name == u"settings/host/edit"_s)
        return QVariant::fromValue(HostLineRoute { optionalText(query, u"url"_s), extra.value<QObject*>() });
    if (name == u"song_info"_s || name == u"lyrics_info"_s)
        return QVariant::fromValue(SongRoute { optionalText(query, u"id"_s) });
    if (name == u"text_viewer"_s)
        return QVariant::fromValue(TextViewerRoute { text(query, u"title"_s), text(query, u"text"_s) });
    if (name == u"url_viewer"_s)
        return QVariant::fromValue(UrlViewerRoute { text(query, u"url"_s) });
    if (name == u"artist_info"_s || name == u"duplicate_detection"_s || name == u"unorganized_detail"_s) {
        ArtistRoute route { artistFromQuery(query), {} };
        // The three routes share one argument type, but only the artist page reads colours from
        // the query; for the other two they stay at their defaults.
        if (name == u"artist_info"_s)
            route.colors = artistColorsFromQuery(query);
        return QVariant::fromValue(route);
    }
    if (name == u"duplicate_detail"_s)
        return QVariant::fromValue(DuplicateRoute { songIdsFromQuery(query) });
    // Routes that take nothing get an invalid variant.
    return {};
}

} // namespace

std::pair<QString, RouteQuery> splitLocation(const QString& location)
{
    // The leading slash makes the text a path, so a colon in its first segment is not read as the
    // end of a URL scheme.
    const QUrl url(location.startsWith(u'/') ? location : u'/' + location);
    RouteQuery query;
    // The query is split while still encoded and each item is decoded afterwards, so an escaped
    // separator stays inside its value: `text=a%26b` gives the single value "a&b".
    const QUrlQuery items(url.query(QUrl::FullyEncoded));
    for (const auto& [key, value] : items.queryItems(QUrl::FullyDecoded))
        query.insert(key, value);
    QString path = url.path();
    // "/songs/" becomes "/songs", while the lone slash of the home page is kept.
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return { path.isEmpty() ? u"/"_s : path, query };
}

// The path is used as given, so a caller must have encoded it already; only the query is encoded
// here.
QString buildLocation(const QString& path, const QList<std::pair<QString, QString>>& query)
{
    QUrlQuery items;
    // QUrlQuery takes a percent sign in an item as the start of an escape, so keys and values are
    // encoded beforehand. A literal "%41" travels as "%2541" and reads back unchanged; without
    // this step it would come back as "A".
    for (const auto& [key, value] : query)
        items.addQueryItem(
            QString::fromUtf8(QUrl::toPercentEncoding(key)), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    const QString encoded = items.toString(QUrl::FullyEncoded);
    return encoded.isEmpty() ? path : path + u'?' + encoded;
}

std::optional<ResolvedRoute> resolveLocation(const QString& location, bool tvMode, const QVariant& extra)
{
    const auto [path, query] = splitLocation(location);
    for (const RouteSpec& spec : routeTable()) {
        const auto parameters = matchPath(fullPath(spec), path);
        if (!parameters)
            continue;
        ResolvedRoute route;
        // The pointer stays valid because the table is a static list that is never changed.
        route.spec = &spec;
        route.location = location;
        route.path = path;
        route.pathParameters = *parameters;
        route.query = query;
        // In TV mode "/songs" opens TvSongsPage, but "/search" has no TV page and opens
        // SearchPage.
        route.page = tvMode && !spec.tvPage.isEmpty() ? spec.tvPage : spec.page;
        route.arguments = argumentsFor(spec, *parameters, query, location, extra);
        return route;
    }
    return std::nullopt;
}

std::optional<QString> pathForName(const QString& name, const QMap<QString, QString>& pathParameters)
{
    for (const RouteSpec& spec : routeTable()) {
        // Unnamed routes are skipped, so an empty name finds nothing instead of the first unnamed
        // route.
        if (spec.name.isEmpty() || spec.name != name)
            continue;
        QStringList segments;
        for (const QString& segment : segmentsOf(fullPath(spec))) {
            if (segment.startsWith(u':')) {
                const QString key = segment.mid(1);
                // A missing parameter gives no path at all rather than one with a gap that could
                // match another route.
                if (!pathParameters.contains(key))
                    return std::nullopt;
                // Encoding keeps a value within its segment: the id "a b" for `librarySettings`
                // gives "/settings/libraries/a%20b".
                segments.append(QString::fromUtf8(QUrl::toPercentEncoding(pathParameters.value(key))));
            } else {
                segments.append(segment);
            }
        }
        return u'/' + segments.join(u'/');
    }
    return std::nullopt;
}

// The keys must stay the same as in artistToQuery. Absent required texts become empty, while the
// optional ones stay unset.
LibraryArtist artistFromQuery(const RouteQuery& query)
{
    LibraryArtist artist(text(query, u"server_type"_s), text(query, u"server_id"_s), text(query, u"section_id"_s));
    artist.rowId = text(query, u"_id"_s);
    artist.itemId = text(query, u"item_id"_s);
    artist.name = text(query, u"name"_s);
    artist.biography = optionalText(query, u"biography"_s);
    artist.artistImageUrl = optionalText(query, u"artist_image_url"_s);
    // Only a missing key gives "#"; one that is present but empty stays empty.
    artist.indexType = query.contains(u"index_type"_s) ? query.value(u"index_type"_s) : u"#"_s;
    // The album count has no unset state and falls back to 0, unlike the three optional numbers
    // after it.
    artist.albumCount = optionalInt(query, u"album_count"_s).value_or(0);
    artist.songCount = optionalInt(query, u"song_count"_s);
    artist.playCount = optionalInt(query, u"play_count"_s);
    artist.rating = optionalInt(query, u"rating"_s);
    const QString size = query.value(u"size"_s);
    bool sizeOk = false;
    const double sizeValue = size.toDouble(&sizeOk);
    // A text that is empty or not a number leaves the size unset, so 0 is kept as a real value.
    artist.size = !size.isEmpty() && sizeOk ? std::optional<double>(sizeValue) : std::nullopt;
    artist.playDate = parseStoredDate(std::optional<QString>(text(query, u"play_date"_s)));
    artist.starred = parseStoredDate(std::optional<QString>(text(query, u"starred"_s)));
    return artist;
}

QList<std::pair<QString, QString>> artistToQuery(const LibraryArtist& artist)
{
    // An unset value is written as an empty text under its key. Read back, numbers become unset
    // again, whereas biography and image address come back as present but empty.
    const auto number = [](const auto& value) { return value ? QString::number(*value) : QString(); };
    const auto date
        = [](const std::optional<QDateTime>& value) { return value ? storedDate(value).toString() : QString(); };
    return {
        { u"_id"_s, artist.rowId },
        { u"server_type"_s, artist.serverType },
        { u"server_id"_s, artist.serverId },
        { u"section_id"_s, artist.sectionId },
        { u"item_id"_s, artist.itemId },
        { u"name"_s, artist.name },
        { u"biography"_s, artist.biography.value_or(QString()) },
        { u"artist_image_url"_s, artist.artistImageUrl.value_or(QString()) },
        { u"album_count"_s, QString::number(artist.albumCount) },
        { u"song_count"_s, number(artist.songCount) },
        { u"play_count"_s, number(artist.playCount) },
        { u"rating"_s, number(artist.rating) },
        { u"size"_s, number(artist.size) },
        { u"index_type"_s, artist.indexType },
        { u"play_date"_s, date(artist.playDate) },
        { u"starred"_s, date(artist.starred) },
    };
}

ArtistColors artistColorsFromQuery(const RouteQuery& query)
{
    return coverColorSchemeFromQuery(query);
}

std::optional<QStringList> songIdsFromQuery(const RouteQuery& query)
{
    if (!query.contains(u"songIds"_s))
        return std::nullopt;
    // "a,b" gives two ids. A present but empty value gives a list with one empty id, not nullopt,
    // so the two cases stay distinct for the page.
    return query.value(u"songIds"_s).split(u',');
}

DataTransferRoute dataTransferFromQuery(const RouteQuery& query, const QVariant& extra)
{
    DataTransferRoute args;
    args.targetUrl = text(query, u"targetUrl"_s);
    args.targetName = text(query, u"targetName"_s);
    // Only the exact text "true" makes a sender; "1", "True" and a missing key all give false.
    args.isSender = query.value(u"isSender"_s) == u"true"_s;
    // Nothing handed over gives an empty JSON object, so a reader can parse the payload either
    // way. A map is written as compact JSON, such as {"a":1}. A string is kept out of the map
    // conversion and passed on unchanged, as is the text of other values.
    if (!extra.isValid() || extra.isNull()) {
        args.payload = u"{}"_s;
    } else if (extra.canConvert<QVariantMap>() && extra.typeId() != QMetaType::QString) {
        args.payload = QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(extra.toMap())).toJson(QJsonDocument::Compact));
    } else {
        args.payload = extra.toString();
    }
    return args;
}

QString pageTitleOf(const QString& page)
{
    QString name = page;
    if (name.endsWith(u"Page"_s))
        name.chop(4);
    QString title;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A space goes before a capital that follows a small letter or is followed by one, which
        // keeps runs of capitals together: "QrScannerPage" gives "Qr Scanner", and "HTTPInfoPage"
        // would give "HTTP Info".
        if (i > 0 && c.isUpper() && (name.at(i - 1).isLower() || (i + 1 < name.size() && name.at(i + 1).isLower())))
            title += u' ';
        title += c;
    }
    return title;
}
