#include "shell/RouteTable.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RouteTable, EveryRouteResolvesToItsNameAndPage)
{
    QSet<QString> names;
    for (const RouteSpec& spec : routeTable()) {
        QString path = spec.path.startsWith(u'/') ? spec.path : u'/' + spec.path;
        path.replace(u":keyword"_s, u"abba"_s).replace(u":id"_s, u"server-1"_s);
        const auto route = resolveLocation(path, false);
        ASSERT_TRUE(route.has_value()) << path.toStdString();
        EXPECT_EQ(route->spec, &spec) << path.toStdString();
        EXPECT_EQ(route->page, spec.page);
        if (!spec.name.isEmpty()) {
            EXPECT_FALSE(names.contains(spec.name)) << spec.name.toStdString();
            names.insert(spec.name);
            EXPECT_EQ(pathForName(spec.name, { { u"keyword"_s, u"abba"_s }, { u"id"_s, u"server-1"_s } }), path);
        }
    }
    EXPECT_EQ(routeTable().size(), 49);
    EXPECT_FALSE(resolveLocation(u"/nowhere"_s, false));
    EXPECT_FALSE(resolveLocation(u"/songs/extra"_s, false));
    EXPECT_FALSE(pathForName(u"librarySettings"_s, {}));
    EXPECT_EQ(resolveLocation(u"/search/ab%2Fba"_s, false), std::nullopt);
    EXPECT_EQ(resolveLocation(u"/search/%E6%99%B4"_s, false)->arguments.value(u"keyword"_s).toString(), u"晴"_s);
    EXPECT_EQ(resolveLocation(u"/settings/libraries/s1/password"_s, false)->arguments.value(u"serverId"_s), u"s1"_s);
}

TEST(RouteTable, TvModeChangesOnlyHomeNowPlayingAlbumsAndSongs)
{
    for (const RouteSpec& spec : routeTable()) {
        if (spec.path.contains(u':'))
            continue;
        const QString path = spec.path.startsWith(u'/') ? spec.path : u'/' + spec.path;
        const bool differs = resolveLocation(path, true)->page != resolveLocation(path, false)->page;
        EXPECT_EQ(differs,
            spec.path == u"/"_s || spec.path == u"/now_playing"_s || spec.path == u"albums"_s
                || spec.path == u"songs"_s)
            << spec.path.toStdString();
    }
    EXPECT_EQ(resolveLocation(u"/albums"_s, true)->arguments.value(u"flag"_s), false);
}

TEST(RouteTable, QueryReaders)
{
    const auto songs = resolveLocation(u"/songs"_s, false);
    const QVariantMap info = songs->arguments.value(u"pageInfo"_s).toMap();
    EXPECT_EQ(info.value(u"type"_s).toString(), QString());
    EXPECT_EQ(info.value(u"isSmartPlaylist"_s).toString(), u"false"_s);
    const auto album = resolveLocation(u"/songs?type=album&id=7&pageTitle=Blue%20Train"_s, false);
    EXPECT_EQ(album->arguments.value(u"pageInfo"_s).toMap().value(u"pageTitle"_s).toString(), u"Blue Train"_s);
    EXPECT_NE(album->arguments.value(u"pageKey"_s), songs->arguments.value(u"pageKey"_s));

    const auto transfer = resolveLocation(u"/data_transfer?isSender=true"_s, false);
    EXPECT_TRUE(transfer->arguments.value(u"isSender"_s).toBool());
    EXPECT_EQ(transfer->arguments.value(u"targetUrl"_s).toString(), QString());
    EXPECT_EQ(transfer->arguments.value(u"payload"_s).toString(), u"{}"_s);

    EXPECT_EQ(songIdsFromQuery({ { u"songIds"_s, u"a,b,c"_s } }), QStringList({ u"a"_s, u"b"_s, u"c"_s }));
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
    for (const auto& [key, value] : artistToQuery(full))
        query.insert(key, value);
    const LibraryArtist back = artistFromQuery(query);
    EXPECT_EQ(back.rowId, full.rowId);
    EXPECT_EQ(back.name, full.name);
    EXPECT_EQ(back.albumCount, 4);
    EXPECT_EQ(back.songCount, 40);
    EXPECT_FALSE(back.rating.has_value());
    EXPECT_EQ(back.size, 1.5e9);
    EXPECT_EQ(back.indexType, u"Z"_s);
    EXPECT_EQ(back.playDate->toUTC(), full.playDate->toUTC());
    EXPECT_FALSE(back.starred.has_value());

    const ArtistColors colors = artistColorsFromQuery({ { u"isDark"_s, u"true"_s },
        { u"backgroundColor"_s, QString::number(0xFF112233u) }, { u"titleColor"_s, {} } });
    EXPECT_TRUE(colors.isDark);
    EXPECT_EQ(colors.backgroundColor, QColor::fromRgba(0xFF112233));
    EXPECT_FALSE(colors.titleColor.has_value());
    EXPECT_FALSE(colors.primaryColor.has_value());

    EXPECT_EQ(pageTitleOf(u"DownloadManagerPage"_s), u"Download Manager"_s);
    EXPECT_EQ(pageTitleOf(u"QrScannerPage"_s), u"Qr Scanner"_s);
}
