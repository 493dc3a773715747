// The song details page's rows, its lyric lookup, its refresh and the outside
// detail site's address.

#include "library/repository/FakeLibraryClient.h"

#include "browse/SongDetailsModel.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeNavigation.h"
#include "support/FakeSongDetailsSources.h"
#include "support/FakeUserPrompts.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A single sample song runs through the text helpers, the section builder and the page model. The
// plain functions are checked directly, with rows found by their key. The model is checked through
// a harness of fakes: a test first changes the song in the fake library or on the fake server,
// then creates the model, waits for it to load, and reads what the fakes recorded. Changes meant
// for the first load must therefore be made before the model exists.
LibrarySong detailedSong()
{
    LibrarySong song(u"navidrome"_s, u"srv"_s, u"default"_s);
    song.id = u"s1"_s;
    // Information saved for the song is filed under this row id, not under the plain id "s1" used
    // for fetches and lookups.
    song.rowId = u"navidrome_srv_default_s1"_s;
    song.title = u"Blue Hour"_s;
    song.album = u"Evening"_s;
    song.albumId = u"al1"_s;
    song.artists = { u"A"_s, u"B"_s };
    // 62 * 60 + 5 seconds, more than an hour, to show that minutes are not carried over into
    // hours.
    song.duration = 3725;
    // 7 * 1,048,576 bytes, which the size row shows as "7.00 MB".
    song.size = 7'340'032;
    song.suffix = u"flac"_s;
    song.bitRate = 1411;
    song.path = u"/music/Evening/01 Blue Hour.flac"_s;
    song.albumGain = -6.5;
    song.albumPeak = 0.988;
    return song;
}

QString valueOf(const QList<SongDetailsSection>& sections, const QString& key)
{
    for (const SongDetailsSection& section : sections) {
        for (const SongDetailsRow& row : section.rows) {
            if (row.key == key)
                return row.value;
        }
    }
    return u"<none>"_s;
}

} // namespace

TEST(SongDetailsText, DurationsAndDecimals)
{
    for (const auto& [seconds, text] : { std::pair { 0, u"00:00"_s }, std::pair { 59, u"00:59"_s },
             std::pair { 61, u"01:01"_s }, std::pair { 3725, u"62:05"_s } })
        EXPECT_EQ(formatSongDuration(seconds), text) << seconds;
    // Whole numbers keep one decimal, so 3.0 does not become "3", and other values show no digits
    // beyond those they need.
    for (const auto& [value, text] : { std::pair { 0.0, u"0.0"_s }, std::pair { -6.5, u"-6.5"_s },
             std::pair { 0.988, u"0.988"_s }, std::pair { 3.0, u"3.0"_s }, std::pair { 0.1, u"0.1"_s } })
        EXPECT_EQ(formatShortestDecimal(value), text) << value;
}

TEST(SongDetailsText, PathRulesSplitAtTheFirstUnescapedComma)
{
    struct Case
    {
        QString rule;
        QString pattern;
        QString replacement;
    };
    // A backslash keeps a comma in the text and is then dropped. After the first plain comma the
    // rest is the replacement, further commas included, so "a,b,c" gives "a" and "b,c". A rule
    // without a comma has an empty replacement.
    const Case cases[] = {
        { u"/music,/share"_s, u"/music"_s, u"/share"_s },
        { u"/music"_s, u"/music"_s, u""_s },
        { u"a\\,b,c\\,d"_s, u"a,b"_s, u"c,d"_s },
        { u"a,b,c"_s, u"a"_s, u"b,c"_s },
    };
    for (const Case& c : cases) {
        const auto [pattern, replacement] = splitEscapedPair(c.rule);
        EXPECT_EQ(pattern, c.pattern) << c.rule.toStdString();
        EXPECT_EQ(replacement, c.replacement) << c.rule.toStdString();
    }
}

// The site's address is built, never decoded by hand: a path keeps its "&",
// "#" and "%", a rule is plain text replaced once, and only http(s) opens.
TEST(SongDetailsText, TheDetailSiteAddressCarriesThePathAsOneQueryValue)
{
    // The rule turns the leading "/music/" into "/". The "(music)" near the end has no slashes
    // around it and stays.
    const auto url = songDetailSiteUrl(
        u"https://detail.example/song?lang=en"_s, u"/music/,/"_s, u"/music/A & B #1/100% (music).flac"_s);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), u"detail.example"_s);
    const QUrlQuery query(*url);
    // The query already in the configured address must survive beside the added items.
    EXPECT_EQ(query.queryItemValue(u"lang"_s), u"en"_s);
    EXPECT_EQ(query.queryItemValue(u"target"_s), u"detail"_s);
    // Full decoding is needed for the comparison, because the default form may leave characters
    // such as "%" escaped.
    EXPECT_EQ(query.queryItemValue(u"path"_s, QUrl::FullyDecoded), u"/A & B #1/100% (music).flac"_s);
    // A "#" put into the address unescaped would have started a fragment and cut the path short.
    EXPECT_TRUE(url->fragment().isEmpty());

    // Plain text, first occurrence only.
    const auto once = songDetailSiteUrl(u"http://h/"_s, u".*,x"_s, u"/a.*/b.*"_s);
    ASSERT_TRUE(once.has_value());
    // Read as a regular expression, ".*" would match the whole path. As plain text it matches the
    // two characters after "/a", and the second ".*" stays.
    EXPECT_EQ(QUrlQuery(*once).queryItemValue(u"path"_s, QUrl::FullyDecoded), u"/ax/b.*"_s);

    // The last address has no scheme at all and is refused like the wrong ones.
    for (const QString& refused : { u"javascript:alert(1)"_s, u"file:///etc/passwd"_s, u"ftp://h/x"_s, u"h/x"_s })
        EXPECT_FALSE(songDetailSiteUrl(refused, {}, u"/p"_s).has_value()) << refused.toStdString();
}

TEST(SongDetailsSections, RowsFallBackAndTheReplayGainSectionIsOnlyWhereServersReportIt)
{
    const LibrarySong song = detailedSong();
    const auto navidrome = songDetailsSections(song, MusicServerType::navidrome);
    ASSERT_EQ(navidrome.size(), 3);
    // The sample has no album artist, so the row falls back to the song's artists joined with "/".
    EXPECT_EQ(valueOf(navidrome, u"albumArtist"_s), u"A/B"_s);
    // Missing values do not share one placeholder: the year reads "Unknown", the disc "No Data",
    // and the track gain below "0.0 db".
    EXPECT_EQ(valueOf(navidrome, u"year"_s), u"Unknown"_s);
    EXPECT_EQ(valueOf(navidrome, u"disc"_s), u"No Data"_s);
    EXPECT_EQ(valueOf(navidrome, u"lyrics"_s), u"No Data"_s);
    EXPECT_EQ(valueOf(navidrome, u"duration"_s), u"62:05"_s);
    EXPECT_EQ(valueOf(navidrome, u"size"_s), u"7.00 MB"_s);
    EXPECT_EQ(valueOf(navidrome, u"bitRate"_s), u"1411 kbps"_s);
    EXPECT_EQ(valueOf(navidrome, u"albumGain"_s), u"-6.5 db"_s);
    EXPECT_EQ(valueOf(navidrome, u"trackGain"_s), u"0.0 db"_s);
    EXPECT_EQ(valueOf(navidrome, u"albumPeak"_s), u"0.988"_s);
    // The download row is left out entirely while the song has no local file; it appears below
    // once a cached path is set.
    EXPECT_EQ(valueOf(navidrome, u"download"_s), u"<none>"_s);
    EXPECT_EQ(valueOf(navidrome, u"lastPlayed"_s), u"Unknown"_s);
    for (const MusicServerType kind : { MusicServerType::subsonic, MusicServerType::jellyfin, MusicServerType::emby })
        EXPECT_EQ(songDetailsSections(song, kind).size(), 2) << enumName(kind).toStdString();

    LibrarySong saved = song;
    saved.localSongInfo = LocalSongInfo {};
    saved.localSongInfo->savedLyrics = u"[00:01.00]la"_s;
    saved.localSongInfo->cachedFilePath = u"/home/u/songs/s1.flac"_s;
    const auto withLyrics = songDetailsSections(saved, MusicServerType::subsonic);
    EXPECT_EQ(valueOf(withLyrics, u"lyrics"_s), u"View Lyrics"_s);
    EXPECT_EQ(valueOf(withLyrics, u"download"_s), u"/home/u/songs/s1.flac"_s);
    // Saved lyrics set to nothing hide the song's own.
    saved.lyric = u"own"_s;
    saved.localSongInfo->savedLyrics = QString();
    EXPECT_EQ(valueOf(songDetailsSections(saved, MusicServerType::subsonic), u"lyrics"_s), u"No Data"_s);
    // Without a song the sections and rows still exist, but the first value is empty instead of a
    // placeholder.
    EXPECT_EQ(songDetailsSections(std::nullopt, MusicServerType::subsonic).first().rows.first().value, QString());
}

namespace {

// Fakes, services and shorthand names for one model test. The references point into members of the
// same object and the event handler captures this, so a harness must stay where it was built.
// Members are set up in the order they are declared, so the fakes must stay above the services and
// the references that use them.
struct DetailsHarness
{
    DetailsHarness()
    {
        sources.library = detailedSong();
        sources.server = detailedSong();
        sources.lyrics = u"[00:01.00]found"_s;
        server.currentClient = client;
        heard = bus.on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) {
            if (event.song)
                updated.append(event.song->id);
        });
    }

    // Zero means that the loading indicators shown and dismissed balance out.
    int loading() const { return prompts.loadingShown - prompts.loadingDismissed; }
    QString copied() const { return QGuiApplication::clipboard()->text(); }

    FakeSongDetailsSources sources;
    FakeCurrentServer server;
    FakeConnectivity network;
    FakeUserPrompts prompts;
    FakeNavigation navigation;
    EventBus bus;
    TestSettings settings;
    std::shared_ptr<MusicServerClient> client = std::make_shared<FakeLibraryClient>();
    SongDetailsServices services { sources, server, network, prompts, navigation, bus, &settings.settings };
    // These are references, so a test that changes h.library or h.online changes what the fake
    // itself will answer.
    std::optional<LibrarySong>& library = sources.library;
    std::optional<LibrarySong>& serverSong = sources.server;
    std::optional<QString>& found = sources.lyrics;
    bool& online = network.usable;
    QStringList& fetches = sources.fetches;
    QStringList& lookups = sources.lookups;
    QList<LocalSongInfo>& saved = sources.saved;
    QStringList& toasts = prompts.toasts;
    QStringList updated;
    QStringList& routes = navigation.pushed;
    QList<QUrl>& links = sources.sites;
    CustomApiSettings& api = settings.settings.customApiSettings;
    // Declared last and so destroyed first: the subscription ends while the bus and the list its
    // handler fills still exist.
    Subscription heard;
};

} // namespace

// Saved lyrics are never searched over: only a song without any lyric text is looked up.
TEST(SongDetailsPageModel, LyricsAreLookedUpOnlyForASongWithoutAny)
{
    {
        // Each block has its own harness, so no recorded lookups carry over. The model comes after
        // the harness and is destroyed before it.
        DetailsHarness h;
        SongDetailsModel model(h.services, u"s1"_s);
        // Waits for the save and not just for loaded(), since the lookup's result is what this
        // block checks.
        ASSERT_TRUE(waitUntil([&] { return !h.saved.isEmpty(); }));
        EXPECT_EQ(h.lookups, QStringList { u"s1"_s });
        EXPECT_EQ(h.saved.first().savedLyrics, u"[00:01.00]found"_s);
        EXPECT_EQ(h.saved.first().id, u"navidrome_srv_default_s1"_s);
        EXPECT_EQ(valueOf(model.sections(), u"lyrics"_s), u"View Lyrics"_s);
    }
    {
        DetailsHarness h;
        h.library->localSongInfo = LocalSongInfo {};
        h.library->localSongInfo->savedLyrics = u"mine"_s;
        SongDetailsModel model(h.services, u"s1"_s);
        ASSERT_TRUE(waitUntil([&] { return model.loaded(); }));
        EXPECT_TRUE(h.lookups.isEmpty());
        EXPECT_TRUE(h.saved.isEmpty());
    }
    {
        DetailsHarness h;
        h.library->lyric = u"own"_s;
        SongDetailsModel model(h.services, u"s1"_s);
        ASSERT_TRUE(waitUntil([&] { return model.loaded(); }));
        EXPECT_TRUE(h.lookups.isEmpty());
    }
    {
        DetailsHarness h;
        // The lookup now finds nothing, and an empty result must not be saved as lyrics.
        h.found.reset();
        SongDetailsModel model(h.services, u"s1"_s);
        ASSERT_TRUE(waitUntil([&] { return model.loaded(); }));
        EXPECT_TRUE(h.saved.isEmpty());
    }
}

// Refresh asks the server whatever the mode; offline it reads the library.
TEST(SongDetailsPageModel, RefreshForcesTheServerAndSaysWhenItFindsNothing)
{
    DetailsHarness h;
    // Both copies have lyrics, so no lookup mixes into this test. The differing titles show which
    // copy the model took.
    h.library->lyric = u"own"_s;
    h.serverSong->lyric = u"own"_s;
    h.serverSong->title = u"Blue Hour (Remastered)"_s;
    SongDetailsModel model(h.services, u"s1"_s);
    ASSERT_TRUE(waitUntil([&] { return model.loaded(); }));
    runTask(model.refreshSongDetails());
    // The first fetch is the model's own load, the second the refresh, which the fake marks as
    // forced.
    EXPECT_EQ(h.fetches, (QStringList { u"s1"_s, u"s1 forced"_s }));
    EXPECT_EQ(model.song()->title, u"Blue Hour (Remastered)"_s);
    // The update event is waited for, as it need not have reached the handler when the refresh
    // task ends.
    ASSERT_TRUE(waitUntil([&] { return !h.updated.isEmpty(); }));
    EXPECT_EQ(h.updated, QStringList { u"s1"_s });
    EXPECT_EQ(h.loading(), 0);

    // A server without the song gives a message, but the song already shown stays and no second
    // event is sent.
    h.serverSong.reset();
    runTask(model.refreshSongDetails());
    EXPECT_EQ(h.toasts, QStringList { u"Not Found"_s });
    EXPECT_EQ(model.song()->title, u"Blue Hour (Remastered)"_s);
    EXPECT_EQ(h.updated.size(), 1);

    h.online = false;
    runTask(model.refreshSongDetails());
    // Offline, the last fetch is not forced, and the title goes back to the library's copy.
    EXPECT_EQ(h.fetches.last(), u"s1"_s);
    EXPECT_EQ(model.song()->title, u"Blue Hour"_s);
}

TEST(SongDetailsPageModel, TapsCopyTheTitleAndOpenTheAlbumAndTheDetailSite)
{
    DetailsHarness h;
    h.library->lyric = u"own"_s;
    SongDetailsModel model(h.services, u"s1"_s);
    ASSERT_TRUE(waitUntil([&] { return model.loaded(); }));
    model.tapRow(u"title"_s);
    EXPECT_EQ(h.copied(), u"Blue Hour"_s);
    model.tapRow(u"album"_s);
    ASSERT_EQ(h.routes.size(), 1);
    EXPECT_TRUE(h.routes.first().startsWith(u"/songs?type=album&pageTitle=Evening&pageSubTitle=year"_s));
    // The route carries 1970 although the sample song sets no year.
    EXPECT_TRUE(h.routes.first().contains(u"1970"_s));
    model.tapRow(u"lyrics"_s);
    EXPECT_EQ(h.routes.last(), u"/lyrics_info?id=s1"_s);
    model.tapRow(u"artist"_s);
    // Tapping the artist row of this song adds no route, so the count stays at the album and the
    // lyrics.
    EXPECT_EQ(h.routes.size(), 2);

    EXPECT_FALSE(model.detailSiteOffered());
    // The address is set after the model was created, so the model has to read the setting when
    // asked and not keep an early copy.
    h.api.songDetailUrl = u"https://detail.example/"_s;
    EXPECT_TRUE(model.detailSiteOffered());
    model.openDetailSite();
    ASSERT_EQ(h.links.size(), 1);
    EXPECT_EQ(QUrlQuery(h.links.first()).queryItemValue(u"path"_s, QUrl::FullyDecoded), *h.library->path);
    // An address with a refused scheme opens nothing, so the list still holds just the earlier
    // link.
    h.api.songDetailUrl = u"javascript:alert(1)"_s;
    model.openDetailSite();
    EXPECT_EQ(h.links.size(), 1);
}
