/*
 * Feeds small JSON and XML literals, or the first item of a recorded fixture, to the
 * server-specific readers and compares the resulting entities with values worked out by hand.
 * Other tests build entities directly to pin equality, debug text and JSON key order, or call the
 * number, lyrics, date and XML conversions on their own. The tests share no variables, so they can
 * run in any order. Where a result is optional, it is asserted before it is dereferenced, so that
 * a missing value ends the test instead of reading an empty optional.
 */
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/AlbumReaders.h"
#include "model/Artist.h"
#include "model/ArtistReaders.h"
#include "model/EntityReaders.h"
#include "model/Genre.h"
#include "model/LibraryFolder.h"
#include "model/LyricConverters.h"
#include "model/Playlist.h"
#include "model/PlaylistReaders.h"
#include "model/ServerFolder.h"
#include "model/SongReaders.h"
#include "model/XmlElement.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A text that does not parse gives an empty object, not an error, so a typo in a literal shows up
// later as a wrong or missing field.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Throws std::bad_optional_access when the text is rejected, so a broken literal fails the test
// here and not in the reader.
XmlElement xml(const char* text)
{
    return parseXmlDocument(QByteArray(text)).value();
}

// The database form of a song is a class of its own.
class StoredSong : public Song
{
};

} // namespace

TEST(SongEntity, EqualByClassAndIdWhateverTheServer)
{
    Song a(u"emby"_s, u"server-1"_s, u"s"_s);
    a.id = u"42"_s;
    Song b(u"plex"_s, u"server-2"_s, u"t"_s);
    b.id = u"42"_s;
    b.title = u"other"_s;
    Song c = a;
    c.id = u"43"_s;
    StoredSong stored;
    stored.id = u"42"_s;

    // The two differ in server type, server id, section and title; only the class and the id 42
    // agree.
    EXPECT_EQ(a, b);
    // QSet relies on this: equal songs with different hashes could both stay in a set.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    // Through the cast both operands are Song to the compiler and both ids are 42, so the
    // difference has to come from the run-time class.
    EXPECT_FALSE(static_cast<const Song&>(stored) == a);
    // a and b fall together and c stays apart, so three songs leave two.
    EXPECT_EQ(QSet<Song>({ a, b, c }).size(), 2);
}

TEST(SongEntity, DebugTextListsFieldsInOrder)
{
    Song song;
    song.id = u"1"_s;
    song.artists = { u"A"_s, u"B"_s };
    const QString text = song.debugText();
    // An unset text prints as nothing, an unset optional as null, and a list is joined with
    // slashes: A and B become A/B.
    EXPECT_TRUE(text.startsWith(u"Song{id: 1, title: , album: , artists: A/B, albumArtists: , discNumber: null, "_s))
        << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(u"albumPeak: 0.0, trackPeak: 0.0, albumGain: 0.0, trackGain: 0.0, mediaSourceId: null}"_s))
        << text.toStdString();

    Playlist playlist(u"subsonic"_s, u"srv"_s, u"default"_s);
    playlist.itemId = u"7"_s;
    playlist.name = u"Mix"_s;
    // The third constructor argument, default, does not appear in this text.
    EXPECT_EQ(playlist.debugText(), u"Playlist(type: subsonic, serverId: srv, itemId: 7, name: Mix)"_s);
}

TEST(SongReaders, KindRulesForNumbersRatingsAndStreams)
{
    const QString id = u"srv"_s;
    // Must be taken before the reader runs. The track carries no date for its favourite mark, so
    // the test can check only that the time is not earlier than this one.
    const QDateTime before = QDateTime::currentDateTime();

    // Plex ratings are 0-10; only exactly 10 is a favourite.
    const Song ninePointFive = songFromPlexTrack(
        xml(R"(<Track userRating="9.5" duration="215999" parentIndex="x"><Media><Part/></Media></Track>)"), u""_s, id);
    // The fraction is cut, not rounded. Rounding 9.5 would give 10 and turn the track into a
    // favourite.
    EXPECT_EQ(ninePointFive.rating, 9);
    EXPECT_FALSE(ninePointFive.starred);
    // Milliseconds become whole seconds: 215999 / 1000 is cut to 215.
    EXPECT_EQ(ninePointFive.duration, 215);
    EXPECT_FALSE(ninePointFive.discNumber) << "a malformed lenient number counts as absent";
    const Song ten = songFromPlexTrack(xml(R"(<Track userRating="10"><Media><Part/></Media></Track>)"), u""_s, id);
    ASSERT_TRUE(ten.starred);
    EXPECT_GE(*ten.starred, before);

    // Audio Station: five stars is the favourite mark.
    const Song four = songFromAudioStation(
        json(R"({"additional":{"song_tag":{"album":"a"},"song_audio":{},"song_rating":{"rating":4}}})"), 0, id);
    EXPECT_EQ(four.rating, 4);
    EXPECT_FALSE(four.starred);

    // Emby: a played item without a count was played once.
    const Song played
        = songFromEmbyItem(json(R"({"MediaSources":[],"UserData":{"PlayCount":3,"Played":false}})"), u""_s, id);
    // A count that is given stands, even though Played is false.
    EXPECT_EQ(played.playCount, 3);

    // Subsonic: children that are not artists leave both artist lists empty.
    const Song genreOnly = songFromSubsonicChild(xml(R"(<song id="1"><genres name="Rock"/></song>)"), id);
    EXPECT_TRUE(genreOnly.artists.isEmpty());
    EXPECT_TRUE(genreOnly.artistIds.isEmpty());

    // Subsonic: kbit/s as the interface says, or bit/s as some servers send it.
    for (const auto& [given, kbps] : std::vector<std::pair<int, int>> {
             { 320, 320 }, { 9216, 9216 }, { 31999, 31999 }, { 127997, 128 }, { 320000, 320 }, { 0, 0 } }) {
        // Each number goes through both the XML and the JSON reader, which have to agree. 31999 is
        // still kept as it is, while 127997 is divided by 1000 and rounded to 128; cutting would
        // give 127.
        const QByteArray child = "<song id=\"1\" bitRate=\"" + QByteArray::number(given) + "\"/>";
        const QByteArray entry = "{\"id\":\"1\",\"bitRate\":" + QByteArray::number(given) + "}";
        EXPECT_EQ(songFromSubsonicChild(xml(child.constData()), id).bitRate, kbps) << given;
        EXPECT_EQ(songFromSubsonicEntry(json(entry.constData()), id).bitRate, kbps) << given;
    }

    // Navidrome: the playlist entry id is the removal handle, the media file the song.
    const Song entry = songFromNavidrome(
        json(R"({"id":"7","mediaFileId":"f1","title":"t","album":"a","albumId":"b","size":1,"bitRate":1,
                 "duration":"215.9","starred":false,"hasCoverArt":true})"),
        id);
    EXPECT_EQ(entry.id, u"f1"_s);
    EXPECT_EQ(entry.removeId, u"7"_s);
    // The cover id is built from the media file id, f1, with the prefix mf-, and not from the
    // playlist entry id 7.
    EXPECT_EQ(entry.coverArtId, u"mf-f1"_s);
    // The duration arrives as text here, and "215.9" still reads as a number that is cut to 215.
    EXPECT_EQ(entry.duration, 215);
    // The item has no gain field, and the absent value reads as 0.0.
    EXPECT_EQ(entry.trackGain, 0.0);
}

TEST(SongReaders, StructuredLyricsBecomeLrcLines)
{
    // An empty optional on the right means that the song has no lyrics. Missing, blank and
    // empty-list inputs all lead there, while text that is already LRC passes through unchanged.
    struct Case
    {
        std::optional<QString> input;
        std::optional<QString> lrc;
    };
    // 61005 ms is one minute and 1005 ms, hence [01:01.005]. A line without a start is written as
    // bare text with no stamp, and every converted line ends in a newline. For the late line,
    // 3660000 / 60000 gives 61 minutes.
    const std::vector<Case> cases {
        { std::nullopt, std::nullopt },
        { u"  \n"_s, std::nullopt },
        { u"[]"_s, std::nullopt },
        { u"[00:01.00]plain lrc"_s, u"[00:01.00]plain lrc"_s },
        { uR"([{"line":[{"start":1500,"value":"a"},{"start":61005,"value":"b"},{"value":"c"}]}])"_s,
            u"[00:01.500] a\n[01:01.005] b\nc\n"_s },
        // Past the first hour the minutes keep counting, so a late line stays late.
        { uR"([{"line":[{"start":3660000,"value":"late"}]}])"_s, u"[61:00.000] late\n"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(structuredLyricsToLrc(c.input), c.lrc) << c.input.value_or(u"none"_s).toStdString();
}

TEST(AlbumReaders, NavidromeTimesStayInUtc)
{
    const Album album = albumFromNavidrome(
        json(R"({"id":"a","name":"n","starred":false,"songCount":1,"createdAt":"2024-05-01T10:00:00+02:00"})"),
        u"srv"_s);
    // 10:00 at +02:00 is 8:00 in UTC. The time spec is checked separately, because the hour alone
    // would not show which zone it is meant in.
    EXPECT_EQ(album.createdTime.timeSpec(), Qt::UTC);
    EXPECT_EQ(album.createdTime.time(), QTime(8, 0));

    // These answers carry no id. The albums get the same one from their equal names, and the
    // album_artist in the second does not change it.
    const Album same1 = albumFromAudioStation(json(R"({"name":"Same"})"), u"srv"_s);
    const Album same2 = albumFromAudioStation(json(R"({"name":"Same","album_artist":"x"})"), u"srv"_s);
    EXPECT_EQ(same1.id, same2.id);
    EXPECT_EQ(same1.coverArtId, u"Same"_s);
}

TEST(PlaylistReaders, SmartRulesSurviveAsJsonText)
{
    const QJsonObject item = json(R"({"id":"p","name":"n","songCount":0,"duration":0,"public":true,"ownerName":"o",
                                      "rules":{"any":[{"contains":{"title":"love"}}],"limit":5}})");
    const Playlist playlist = playlistFromNavidrome(item, u"srv"_s);
    ASSERT_TRUE(playlist.rules);
    // Compared as parsed objects, so that spacing or key order in the stored text does not matter.
    EXPECT_EQ(QJsonDocument::fromJson(playlist.rules->toUtf8()).object(), item.value(u"rules").toObject());
}

TEST(EntityJson, KeysInTheirFixedOrder)
{
    Artist artist(u"navidrome"_s, u"srv"_s, u"default"_s);
    artist.itemId = u"1"_s;
    artist.name = u"周杰伦"_s;
    artist.playDate = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::LocalTime);
    // Compared as text on purpose: parsing it into a QJsonObject would sort the keys and hide a
    // changed order. The local play date is written without a zone suffix.
    EXPECT_EQ(QString::fromUtf8(artistToMap(artist).toText()),
        uR"({"serverType":"navidrome","serverId":"srv","sectionId":"default","itemId":"1","name":"周杰伦",)"
        uR"("biography":null,"albumCount":0,"songCount":null,"playCount":null,"rating":null,"size":null,)"
        uR"("artistImageUrl":null,"indexType":"#","playDate":"2024-03-05T07:08:09","starred":null})"_s);

    Genre genre(u"emby"_s, u"srv"_s, u"sec"_s);
    genre.id = u"g1"_s;
    genre.name = u"流行"_s;
    // Fills nameAlpha in place, so it has to run before the check below. The two characters are
    // read liu xing, which gives the initials lx.
    genreSortKeys(genre);
    EXPECT_EQ(genre.nameAlpha, u"lx"_s);
    // The id is written under itemId and the name under title; nameAlpha is left out.
    EXPECT_EQ(QString::fromUtf8(genre.toJson().toText()),
        uR"({"serverType":"emby","serverId":"srv","sectionId":"sec","itemId":"g1","title":"流行","songCount":0,"albumCount":0})"_s);
    // A copy with another name still equals the genre, so the name takes no part in equality.
    Genre other = genre;
    other.name = u"Pop"_s;
    EXPECT_EQ(genre, other);
}

TEST(EntityReaders, ReadEachSkipsItemsOfTheWrongShape)
{
    // The second entry is no object, the third has an object where a list belongs, and the fourth
    // has a number among its artists. Each costs only itself: 1 and 4 remain, in their order.
    const QJsonArray page = QJsonDocument::fromJson(R"([
        {"MediaSources":[],"UserData":{},"Id":"1"},
        "not an object",
        {"MediaSources":{},"UserData":{},"Id":"2"},
        {"MediaSources":[],"UserData":{},"Id":"3","ArtistItems":[5]},
        {"MediaSources":[],"UserData":{},"Id":"4"}
    ])")
                                .array();
    const QList<Song> songs
        = readEach(page, [](const QJsonObject& item) { return songFromEmbyItem(item, u""_s, u"srv"_s); });
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(songs[0].id, u"1"_s);
    EXPECT_EQ(songs[1].id, u"4"_s);

    // A malformed epoch text is a reading failure too, not a crash.
    const QList<XmlElement> tracks { xml(R"(<Track addedAt="soon"><Media><Part/></Media></Track>)"),
        xml(R"(<Track ratingKey="9"><Media><Part/></Media></Track>)") };
    // readEach takes a list of XML elements as well as a JSON array. The first track is dropped
    // because "soon" is no number; the second has no addedAt at all, and absence is no failure.
    const QList<Song> plex
        = readEach(tracks, [](const XmlElement& t) { return songFromPlexTrack(t, u""_s, u"srv"_s); });
    ASSERT_EQ(plex.size(), 1);
    EXPECT_EQ(plex[0].id, u"9"_s);
}

TEST(NumberConversion, KeepsWhatFitsAndRefusesTheRest)
{
    // Conversion cuts toward zero, so 215.9 gives 215 and -0.5 gives 0.
    EXPECT_EQ(numberAs<int>(215.9), 215);
    EXPECT_EQ(numberAs<int>(-0.5), 0);
    // The range applies to the cut value: 2147483647.9 lies above the largest int but becomes
    // exactly that int.
    EXPECT_EQ(numberAs<int>(2147483647.9), 2147483647);
    EXPECT_EQ(numberAs<int>(-2147483648.0), std::numeric_limits<int>::min());
    EXPECT_EQ(numberAs<qint64>(-9223372036854775808.0), std::numeric_limits<qint64>::min());
    for (const double outside : { 2147483648.0, -2147483649.0, 1e300, -1e300, double(NAN), double(INFINITY) })
        EXPECT_FALSE(numberAs<int>(outside)) << outside;
    // This is 2^63, one more than the largest qint64. That largest value itself rounds up to 2^63
    // as a double, so a simple comparison with it would let this number through.
    EXPECT_FALSE(numberAs<qint64>(9223372036854775808.0));
    EXPECT_FALSE(numberAs<int>(qint64(99999999999)));
    EXPECT_EQ(numberAs<int>(qint64(-7)), -7);
    // An empty optional gives the second argument.
    EXPECT_EQ(numberAs<int>(std::optional<double>(), 1970), 1970);
}

// A server's number that fits no field gives the field's neutral value, never
// an undefined conversion.
TEST(NumberConversion, NumbersThatFitNoFieldReadAsTheNeutralValue)
{
    // Takes the first recorded item, of which the tests below replace only the fields in question;
    // the rest stays a complete item, so the read does not fail for another reason.
    const auto first = [](const char* fixture) {
        return QJsonDocument::fromJson(testenv::readFixture(QString::fromLatin1(fixture))).array().first().toObject();
    };
    // 3e9 is the close case: it is above the largest int, 2147483647, but would fit a qint64.
    for (const double huge : { 1e300, -1e300, 3e9 }) {
        SCOPED_TRACE(huge);
        QJsonObject song = first("navidrome/entity-songs.json");
        song[u"duration"_s] = huge;
        // The factor puts the start beyond qint64 too: 3e9 becomes 3e19, above about 9.2e18. 1e300
        // becomes infinite, which QJsonDocument writes as null.
        song[u"lyrics"_s] = QString::fromUtf8(QJsonDocument(
            QJsonArray { QJsonObject { { u"lang"_s, u"x"_s },
                { u"line"_s, QJsonArray { QJsonObject { { u"start"_s, huge * 1e10 }, { u"value"_s, u"a"_s } } } } } })
                                                  .toJson(QJsonDocument::Compact));
        const Song read = songFromNavidrome(song, u"srv"_s);
        EXPECT_EQ(read.duration, 0);
        // The line keeps its text and loses only its time stamp.
        EXPECT_EQ(read.lyric.value_or(QString()).toStdString(), "a\n");

        QJsonObject album = first("navidrome/entity-albums.json");
        album[u"duration"_s] = huge;
        EXPECT_EQ(albumFromNavidrome(album, u"srv"_s).duration, 0);

        QJsonObject playlist = first("navidrome/entity-playlists.json");
        playlist[u"duration"_s] = huge;
        EXPECT_EQ(playlistFromNavidrome(playlist, u"srv"_s).duration, 0);

        // Seventeen significant digits are enough to bring back the same double from the text.
        const QByteArray rating = QByteArray::number(huge, 'g', 17);
        const XmlElement track
            = xml(("<Track ratingKey=\"9\" userRating=\"" + rating + "\"><Media><Part/></Media></Track>").constData());
        EXPECT_EQ(songFromPlexTrack(track, u"3"_s, u"srv"_s).rating, 0);
        const XmlElement artist
            = xml(("<Directory ratingKey=\"9\" title=\"A\" userRating=\"" + rating + "\"/>").constData());
        EXPECT_EQ(artistFromPlex(artist, u"3"_s, u"srv"_s).rating, 0);

        const QString lrc = embyLyricsToLrc(
            QJsonArray { QJsonObject { { u"StartPositionTicks"_s, huge * 1e10 }, { u"Text"_s, u"b"_s } } });
        // The text survives without a stamp here as well, but with no newline at the end, unlike
        // the "a\n" above.
        EXPECT_EQ(lrc.toStdString(), "b");
    }
}

TEST(XmlElementParsing, ReadsNestedElementsAndRejectsBrokenDocuments)
{
    const std::optional<XmlElement> root = parseXmlDocument(R"(<a x="1"><b y="2">text</b><b/><c/></a>)");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->attribute(u"x"), u"1"_s);
    EXPECT_EQ(root->childrenNamed(u"b").size(), 2);
    EXPECT_EQ(root->firstChild(u"b")->text, u"text"_s);
    // A missing attribute is an empty optional, which callers can tell from an attribute with
    // empty text.
    EXPECT_FALSE(root->attribute(u"missing"));
    EXPECT_FALSE(parseXmlDocument("<a><b></a>"));
    EXPECT_FALSE(parseXmlDocument(""));
}

TEST(XmlElementParsing, RefusesElementsNestedDeeperThanTheLimit)
{
    const auto nested
        = [](int depth) { return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth); };
    // The limit is inclusive: maxXmlDepth levels are read, one more is refused.
    EXPECT_TRUE(parseXmlDocument(nested(maxXmlDepth)));
    EXPECT_FALSE(parseXmlDocument(nested(maxXmlDepth + 1)));
    // Deep enough to exhaust the stack if every level were read.
    EXPECT_FALSE(parseXmlDocument(nested(100000)));
}

TEST(LibraryFolderRows, TextColumnsAreRequired)
{
    // The null _id and parent_id are allowed and read as empty optionals.
    QVariantMap row { { u"_id"_s, QVariant() }, { u"server_id"_s, u"srv"_s }, { u"server_type"_s, u"plex"_s },
        { u"section_id"_s, u"3"_s }, { u"folder_name"_s, u"Music"_s }, { u"folder_name_alpha"_s, u"music"_s },
        { u"folder_path"_s, u"/m"_s }, { u"parent_id"_s, QVariant() } };
    const LibraryFolder folder = folderFromRow(row);
    EXPECT_FALSE(folder.id);
    EXPECT_EQ(folder.folderNameAlpha, u"music"_s);
    EXPECT_FALSE(folder.parentId);

    row.insert(u"folder_path"_s, QVariant());
    EXPECT_THROW(folderFromRow(row), EntityReadError);
    // A QVariant could turn 5 into "5", but the column has to hold text already, so the number is
    // refused.
    row.insert(u"folder_path"_s, 5);
    EXPECT_THROW(folderFromRow(row), EntityReadError);
}

TEST(FolderEntries, HoldAFolderOrASong)
{
    ServerFolder folder(u"plex"_s, u"srv"_s, u"3"_s);
    folder.id = u"f"_s;
    Song song;
    song.id = u"s"_s;
    const FolderEntry a { folder };
    const FolderEntry b { song };
    EXPECT_TRUE(a.isFolder());
    EXPECT_EQ(a.folder()->id, u"f"_s);
    EXPECT_FALSE(b.isFolder());
    EXPECT_EQ(b.song()->id, u"s"_s);
}

TEST(EntityReaders, FastDateParsingAgreesWithTheGeneralParser)
{
    // Mixes forms with and without a zone or a fraction with impossible dates such as 30 February,
    // an hour of 25, and a leading space. No results are listed, as the general parser supplies
    // them.
    const QStringList texts { u"2024-03-05T07:08:09.0000000Z"_s, u"2024-03-05T07:08:09Z"_s,
        u"2024-03-05T07:08:09.5+02:00"_s, u"2024-03-05T07:08:09-05:30"_s, u"2024-03-05T07:08:09"_s,
        u"2024-03-05T07:08:09.123"_s, u"2024-03-05"_s, u"2024-03-05 07:08:09"_s, u"2024-02-30T07:08:09Z"_s,
        u"2024-03-05T25:08:09Z"_s, u"2024-03-05T07:08:09+0200"_s, u"soon"_s, u""_s, u" 2024-03-05T07:08:09Z"_s };
    for (const QString& text : texts) {
        const std::optional<QDateTime> general = parseLocalDateTime(text);
        // The fast parser is reached through the starred field of the Subsonic reader.
        const Song song = songFromSubsonicEntry(QJsonObject { { u"starred"_s, text } }, u"srv"_s);
        // Comparing the optionals also covers refusal: both have to be empty for the same texts.
        EXPECT_EQ(song.starred, general) << text.toStdString();
        if (song.starred && general) {
            // QDateTime equality compares moments, so a UTC and a local value can be equal; the
            // spec needs its own check.
            EXPECT_EQ(song.starred->timeSpec(), general->timeSpec()) << text.toStdString();
        }
    }
}
