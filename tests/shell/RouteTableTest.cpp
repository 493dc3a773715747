/*
 * Checks how a location string becomes a page with one typed argument. The tests walk routeTable()
 * itself as well as hand-written cases, so a new row is checked as soon as it is in the table.
 * resolveLocation takes the location, the TV flag and an optional extra value; its result is
 * compared by the address of the table row it came from, by page and by argument. pathForName is
 * held to the opposite direction, from a name and parameters back to a path. The query readers are
 * also called directly, with maps in place of locations.
 */
#include "shell/RouteTable.h"

#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

// Turns each row's pattern into a concrete path, resolves it, and goes back from the row's name to
// the same path.
TEST(RouteTable, EveryRouteResolvesToItsNameAndPage)
{
    QSet<QString> names;
    for (const RouteSpec& spec : routeTable()) {
        // Nested rows are stored without the leading slash, so "albums" becomes "/albums" before
        // it is resolved.
        QString path = spec.path.startsWith(u'/') ? spec.path : u'/' + spec.path;
        // replace() changes the string in place, so a pattern without placeholders passes through
        // as it is.
        path.replace(u":keyword"_s, u"abba"_s).replace(u":id"_s, u"server-1"_s);
        const auto route = resolveLocation(path, false);
        // Has to stop the test on failure, since the next lines dereference the result.
        ASSERT_TRUE(route.has_value()) << path.toStdString();
        // Compares addresses, not contents: a row whose path is caught by another row's pattern
        // fails here, even if both show the same page.
        EXPECT_EQ(route->spec, &spec) << path.toStdString();
        EXPECT_EQ(route->page, spec.page);
        if (!spec.name.isEmpty()) {
            // A name must belong to one row, or the way back from name to path would be ambiguous.
            // Rows without a name are left out.
            EXPECT_FALSE(names.contains(spec.name)) << spec.name.toStdString();
            names.insert(spec.name);
            // Both parameters go to every named row, so one that a pattern has no place for must
            // leave the path unchanged.
            EXPECT_EQ(pathForName(spec.name, { { u"keyword"_s, u"abba"_s }, { u"id"_s, u"server-1"_s } }), path);
        }
    }
    // Pins the size of the table: adding or removing a route means changing this number too.
    EXPECT_EQ(routeTable().size(), 49);
    EXPECT_FALSE(resolveLocation(u"/nowhere"_s, false));
    EXPECT_FALSE(resolveLocation(u"/songs/extra"_s, false));
    EXPECT_FALSE(pathForName(u"librarySettings"_s, {}));
    // An encoded slash is refused: the location resolves to nothing, not to the keyword "ab/ba".
    EXPECT_EQ(resolveLocation(u"/search/ab%2Fba"_s, false), std::nullopt);
    // The three escaped bytes E6 99 B4 are the UTF-8 form of one character, so decoding has to
    // work on bytes, not on single escapes.
    EXPECT_EQ(resolveLocation(u"/search/%E6%99%B4"_s, false)->argumentsAs<SearchRoute>()->keyword, u"晴"_s);
    EXPECT_EQ(
        resolveLocation(u"/settings/libraries/s1/password"_s, false)->argumentsAs<LibraryRoute>()->serverId, u"s1"_s);
}

TEST(RouteTable, TvModeChangesOnlyHomeNowPlayingAlbumsAndSongs)
{
    for (const RouteSpec& spec : routeTable()) {
        // A pattern with a placeholder is no concrete location, so those rows are not compared
        // here.
        if (spec.path.contains(u':'))
            continue;
        const QString path = spec.path.startsWith(u'/') ? spec.path : u'/' + spec.path;
        // Both results are dereferenced unchecked, so each path that gets this far has to resolve
        // in both modes.
        const bool differs = resolveLocation(path, true)->page != resolveLocation(path, false)->page;
        EXPECT_EQ(differs,
            spec.path == u"/"_s || spec.path == u"/now_playing"_s || spec.path == u"albums"_s
                || spec.path == u"songs"_s)
            << spec.path.toStdString();
    }
    // The TV albums page takes the same genre as the desktop one.
    const GenreRoute jazz { true, u"g1"_s, u"Jazz"_s };
    EXPECT_EQ(resolveLocation(u"/albums"_s, true, QVariant::fromValue(jazz))->argumentsAs<GenreRoute>(), jazz);
    // Without the extra value the argument is still there, with hasGenre false, so the page need
    // not handle a missing one.
    EXPECT_FALSE(resolveLocation(u"/albums"_s, true)->argumentsAs<GenreRoute>()->hasGenre);
}

// Covers the readers of query values: what a missing key turns into, and that an artist written to
// a query reads back equal.
TEST(RouteTable, QueryReaders)
{
    const SongsRoute songs = *resolveLocation(u"/songs"_s, false)->argumentsAs<SongsRoute>();
    const QVariantMap info = songs.pageTexts();
    EXPECT_EQ(info.value(u"type"_s).toString(), QString());
    // Flags reach the page as the words "true" and "false", not as booleans.
    EXPECT_EQ(info.value(u"isSmartPlaylist"_s).toString(), u"false"_s);
    const SongsRoute album
        = *resolveLocation(u"/songs?type=album&id=7&pageTitle=Blue%20Train"_s, false)->argumentsAs<SongsRoute>();
    EXPECT_EQ(album.pageTexts().value(u"pageTitle"_s).toString(), u"Blue Train"_s);
    EXPECT_EQ(album.pageInfo.id, u"7"_s);
    // Different queries need different keys, so that an album's songs are not taken for the plain
    // song list.
    EXPECT_NE(album.pageKey, songs.pageKey);

    const DataTransferRoute transfer
        = *resolveLocation(u"/data_transfer?isSender=true"_s, false)->argumentsAs<DataTransferRoute>();
    EXPECT_TRUE(transfer.isSender);
    EXPECT_EQ(transfer.targetUrl, QString());
    // With no extra value the payload is an empty JSON object, not an empty string.
    EXPECT_EQ(transfer.payload, u"{}"_s);

    EXPECT_EQ(songIdsFromQuery({ { u"songIds"_s, u"a,b,c"_s } }), QStringList({ u"a"_s, u"b"_s, u"c"_s }));
    // A missing key gives no list at all, which callers can tell apart from an empty one.
    EXPECT_EQ(songIdsFromQuery({}), std::nullopt);

    const LibraryArtist bare = artistFromQuery({ { u"name"_s, u"Nina"_s } });
    EXPECT_EQ(bare.albumCount, 0);
    EXPECT_EQ(bare.indexType, u"#"_s);
    EXPECT_FALSE(bare.songCount.has_value());
    EXPECT_FALSE(bare.biography.has_value());
    EXPECT_FALSE(bare.playDate.has_value());

    LibraryArtist full(u"subsonic"_s, u"s1"_s, u"default"_s);
    full.rowId = u"subsonic_s1_default_9"_s;
    full.itemId = u"9"_s;
    full.name = u"周杰伦"_s;
    full.albumCount = 4;
    full.songCount = 40;
    full.size = 1.5e9;
    full.indexType = u"Z"_s;
    full.playDate = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    RouteQuery query;
    // The written pairs go straight into a query map, so URL escaping plays no part in this round
    // trip.
    for (const auto& [key, value] : artistToQuery(full))
        query.insert(key, value);
    const LibraryArtist back = artistFromQuery(query);
    EXPECT_EQ(back.rowId, full.rowId);
    EXPECT_EQ(back.name, full.name);
    EXPECT_EQ(back.albumCount, 4);
    EXPECT_EQ(back.songCount, 40);
    // Optional fields that were never set must come back unset, not as zero or false.
    EXPECT_FALSE(back.rating.has_value());
    EXPECT_EQ(back.size, 1.5e9);
    EXPECT_EQ(back.indexType, u"Z"_s);
    // Both sides are converted to UTC, so only the instant counts, not the zone the reader picked.
    EXPECT_EQ(back.playDate->toUTC(), full.playDate->toUTC());
    EXPECT_FALSE(back.starred.has_value());

    // Colours travel as decimal ARGB numbers. An empty titleColor and a missing primaryColor both
    // have to read as no colour.
    const ArtistColors colors = artistColorsFromQuery({ { u"isDark"_s, u"true"_s },
        { u"backgroundColor"_s, QString::number(0xFF112233u) }, { u"titleColor"_s, {} } });
    EXPECT_TRUE(colors.isDark);
    EXPECT_EQ(colors.backgroundColor, QColor::fromRgba(0xFF112233));
    EXPECT_FALSE(colors.titleColor.has_value());
    EXPECT_FALSE(colors.primaryColor.has_value());

    // The title drops the "Page" ending and gets a space before each inner capital.
    EXPECT_EQ(pageTitleOf(u"DownloadManagerPage"_s), u"Download Manager"_s);
    EXPECT_EQ(pageTitleOf(u"QrScannerPage"_s), u"Qr Scanner"_s);
}

namespace {

// Holds when the route's arguments are of type T and `check` holds for them.
template<typename T> std::function<bool(const ResolvedRoute&)> holds(std::function<bool(const T&)> check)
{
    // Copies the check into the returned function, which is stored in the case table and called
    // long after this call has ended.
    return [check](const ResolvedRoute& route) {
        const std::optional<T> arguments = route.argumentsAs<T>();
        return arguments && check(*arguments);
    };
}

} // namespace

// Resolves each case and runs its check, noting the table row it reached; the rows left over must
// carry no argument.
TEST(RouteTable, EachRouteHandsItsPageOneTypedArgument)
{
    QObject library;
    // A property set by name on a plain QObject: "s9" occurs in no location, so a route that
    // reports it has read it from this object.
    library.setProperty("serverId", u"s9"_s);
    const QVariant handedLibrary = QVariant::fromValue<QObject*>(&library);
    const QVariant genre = QVariant::fromValue(GenreRoute { true, u"g1"_s, u"Jazz"_s });
    const struct
    {
        QString location;
        QVariant extra;
        std::function<bool(const ResolvedRoute&)> holds;
    } cases[] = {
        { u"/search"_s, {}, holds<SearchRoute>([](auto& a) { return a.keyword.isEmpty(); }) },
        { u"/search/abba"_s, {}, holds<SearchRoute>([](auto& a) { return a.keyword == u"abba"_s; }) },
        { u"/songs?type=album&id=7"_s, {}, holds<SongsRoute>([](auto& a) {
             // The page key is the query text itself, without the question mark.
             return a.pageInfo.type == u"album"_s && a.pageKey == u"type=album&id=7"_s;
         }) },
        { u"/albums"_s, {}, holds<GenreRoute>([](auto& a) { return !a.hasGenre; }) },
        { u"/albums"_s, genre, holds<GenreRoute>([](auto& a) { return a.genreId == u"g1"_s; }) },
        { u"/genres/detail"_s, genre, holds<GenreRoute>([](auto& a) { return a.name == u"Jazz"_s; }) },
        // What is not a genre is none.
        { u"/genres/detail"_s, QVariantMap { { u"itemId"_s, u"g1"_s } },
            holds<GenreRoute>([](auto& a) { return !a.hasGenre && a.genreId.isEmpty(); }) },
        { u"/settings/libraries/hosts"_s, handedLibrary,
            holds<LibraryRoute>([](auto& a) { return a.serverId == u"s9"_s; }) },
        { u"/settings/libraries/s1"_s, {}, holds<LibraryRoute>([](auto& a) { return a.serverId == u"s1"_s; }) },
        { u"/settings/libraries/s1/password"_s, {},
            holds<LibraryRoute>([](auto& a) { return a.serverId == u"s1"_s; }) },
        { u"/settings/libraries/s1/nickname"_s, {},
            holds<LibraryRoute>([](auto& a) { return a.serverId == u"s1"_s; }) },
        { u"/settings/host/edit"_s, handedLibrary,
            holds<HostLineRoute>([&](auto& a) { return !a.url && a.lines == &library; }) },
        { u"/settings/host/edit?url=http%3A%2F%2Fa%3A1"_s, {},
            holds<HostLineRoute>([](auto& a) { return a.urlText() == u"http://a:1"_s && !a.lines; }) },
        { u"/data_transfer?targetName=Heron"_s, QVariantMap { { u"k"_s, 1 } }, holds<DataTransferRoute>([](auto& a) {
             // The extra map arrives as compact JSON, without spaces, in the payload.
             return !a.isSender && a.targetName == u"Heron"_s && a.payload == u"{\"k\":1}"_s;
         }) },
        { u"/song_info?id=s7"_s, {}, holds<SongRoute>([](auto& a) { return a.songId == u"s7"_s; }) },
        { u"/song_info"_s, {}, holds<SongRoute>([](auto& a) { return !a.hasSong(); }) },
        { u"/lyrics_info?id=s7"_s, {}, holds<SongRoute>([](auto& a) { return a.songIdText() == u"s7"_s; }) },
        { u"/text_viewer?title=T&text=B"_s, {},
            holds<TextViewerRoute>([](auto& a) { return a.title == u"T"_s && a.text == u"B"_s; }) },
        { u"/url_viewer?url=https%3A%2F%2Fx"_s, {},
            holds<UrlViewerRoute>([](auto& a) { return a.url == u"https://x"_s; }) },
        { u"/artist_info?item_id=ar1&backgroundColor=4279312947"_s, {}, holds<ArtistRoute>([](auto& a) {
             // 4279312947 is 0xFF112233 in decimal. /duplicate_detection gets the same query below
             // and has to leave the colour unset.
             return a.itemId() == u"ar1"_s && a.colors.backgroundColor == QColor::fromRgba(0xFF112233);
         }) },
        { u"/artist_info?item_id=ar1"_s, {}, holds<ArtistRoute>([](auto& a) { return !a.colors.backgroundColor; }) },
        { u"/duplicate_detection?item_id=ar1&backgroundColor=4279312947"_s, {},
            holds<ArtistRoute>([](auto& a) { return a.itemId() == u"ar1"_s && !a.colors.backgroundColor; }) },
        { u"/unorganized_detail?item_id=ar1"_s, {},
            holds<ArtistRoute>([](auto& a) { return a.itemId() == u"ar1"_s; }) },
        { u"/duplicate_detail?songIds=a,b"_s, {}, holds<DuplicateRoute>([](auto& a) {
             return a.songIds == QStringList { u"a"_s, u"b"_s };
         }) },
        { u"/duplicate_detail"_s, {}, holds<DuplicateRoute>([](auto& a) { return !a.songIds; }) },
    };
    // Holds addresses of table rows, so several cases for one route count once.
    QSet<const RouteSpec*> taking;
    for (const auto& c : cases) {
        const auto route = resolveLocation(c.location, false, c.extra);
        ASSERT_TRUE(route) << c.location.toStdString();
        EXPECT_TRUE(c.holds(*route)) << c.location.toStdString();
        taking.insert(route->spec);
    }
    // Every other route takes nothing.
    for (const RouteSpec& spec : routeTable()) {
        if (taking.contains(&spec))
            continue;
        const QString path = spec.path.startsWith(u'/') ? spec.path : u'/' + spec.path;
        // A genre is handed over on purpose: a route that takes nothing must drop it instead of
        // passing it on.
        EXPECT_FALSE(resolveLocation(path, false, genre)->arguments.isValid()) << spec.path.toStdString();
    }
}
