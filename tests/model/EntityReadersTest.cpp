/*
 * Runs one parameterised test over tables of sample server answers and checks that the entity
 * readers for songs, albums, artists, playlists and library sections turn them into the right
 * fields. Each table entry ties sample items and a reader to a list of expected texts; page()
 * wraps the two in a callable that reads the items, describes every entity and returns plain
 * strings, so one test body serves JSON and XML and all entity types. The test makes a time
 * window, hands it to that callable and compares the strings in order. The tables are globals
 * built at program start from the constants and helpers above them, so the order of declarations
 * matters.
 */
#include "EntityDescriptions.h"

#include "core/Helpers.h"
#include "model/AlbumReaders.h"
#include "model/ArtistReaders.h"
#include "model/EntityReaders.h"
#include "model/PlaylistReaders.h"
#include "model/SectionReaders.h"
#include "model/SongReaders.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The same constant goes into the readers and into the expected texts, so a reader that drops or
// replaces the server id fails in every case that passes it. It has static storage, which is why
// the reader lambdas can use it without a capture. It must stay above the tables, since globals in
// one source file are initialised from top to bottom and the tables copy its value into their
// expected texts.
const QString serverId = u"srv"_s;
// Given to readers that take a section from the caller; some Plex cases pass "3" instead, and
// readers without such a parameter are expected to yield "default". Keep the value different from
// serverId: songFromEmbyItem takes section and then server, while playlistFromEmby takes server,
// owner and then section, and all of these are strings. With "sec" and "srv" a swapped pair shows
// up as a mismatch, whereas equal values would hide it.
const QString section = u"sec"_s;

// Gives the expected text of an id list that holds exactly one digest, in the form ["digest"], to
// match artistIds and albumArtistIds of Audio Station entities. Plain md5Hex is used where the
// field is a single id, such as albumId. An empty text still gives a list with one element, the
// digest of the empty string, and not an empty list; the nameless Audio Station album relies on
// that.
QString md5(const QString& text)
{
    // The list is put together by hand with no JSON escaping and no space after the brackets. That
    // is enough for a digest without quotes or backslashes, but the helper can't be reused for
    // names. The result is compared as text, so even an added space would make the comparison
    // fail.
    return u"[\""_s + md5Hex(text) + u"\"]"_s;
}

// Gives the expected createTime of an Audio Station song, whose reader receives the item's
// position and no real date. The result counts minutes from local midnight on 1 January 1970 and
// is then turned into UTC text. In a zone eight hours ahead of UTC, local midnight is 16:00 UTC on
// 31 December 1969, so minute 2 becomes 16:02 UTC on that day.
QString localMinute(int minutes)
{
    // Qt::LocalTime makes the expected value follow the time zone of the machine that runs the
    // test. A fixed UTC text in the table would match in some zones and fail in others. addSecs
    // counts in seconds, hence the factor 60: position 2 adds 120 seconds.
    return utcText(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).addSecs(minutes * 60));
}

// Every page holds full and minimal items and at least one malformed item, which
// readEach must leave out while keeping the others in order.
struct PageCase
{
    // Becomes the last part of the test name, through the name generators at the
    // INSTANTIATE_TEST_SUITE_P calls, and the printed form of the case. GoogleTest therefore needs
    // it to be non-empty, unique within its table and made of letters and digits only; a space or
    // a hyphen would be rejected. The pointer doesn't own its text, so use string literals, which
    // live as long as the program.
    const char* name;
    // Hides the item type, the reader and the entity type behind one signature, which lets JSON
    // and XML cases, and songs next to sections, share a struct and a test. Calling it performs
    // the reading, so the window must be filled in beforehand. The sample items themselves are
    // fetched earlier, when the table is built, because jsonItems and xmlItems are evaluated as
    // arguments of page().
    std::function<std::vector<std::string>(const ReadWindow&)> read;
    // Holds one text per item that survives the reading, in the order of the sample. A malformed
    // item gets no entry and no placeholder here, so adding one to a sample leaves this list as it
    // is, while adding a good item needs a new entry at the matching place. Whole texts are
    // compared, so one differing field fails the item.
    std::vector<std::string> expected;
};

// GoogleTest finds this function through argument-dependent lookup when it prints a parameter, so
// it has to stay in the same namespace as PageCase. Without it a failure message would show the
// raw bytes of the struct, which say nothing about the case. With it the message shows, for
// example, AudioStationSongs.
void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Builds the read member of a PageCase from sample items and the reader to try on them. Both types
// are deduced, so the caller can pass JSON objects or XML elements and a lambda of its own. The
// lambda usually takes the item alone; the Audio Station song lambda also takes the item's
// position. Nothing is read here: the work waits until the test calls the returned function, and
// the entity type is known only inside it.
template<typename Items, typename Reader>
std::function<std::vector<std::string>(const ReadWindow&)> page(Items items, Reader reader)
{
    // Items and reader are captured by value because the parameters of page() are gone by the time
    // the test runs; references would dangle. The copies also keep the callable self-contained
    // when GoogleTest copies the PageCase. The window is an argument and not a capture, since it
    // must come from the moment of the test and the tables are built long before that.
    return [items, reader](const ReadWindow& window) {
        std::vector<std::string> texts;
        // readEach does the filtering, so this loop sees good entities only and doesn't need a
        // check of its own. The entity's type selects the matching describe(), and fieldsText
        // flattens the result into the string that is compared. The window goes along with each
        // entity because times taken from the clock differ on every run; the tables write such
        // times as the word "now".
        for (const auto& entity : readEach(items, reader))
            texts.push_back(fieldsText(describe(entity, window)));
        // There is one string per kept entity, in reading order. If the path given to jsonItems or
        // xmlItems led to no items, the list would be empty and the size check in the test would
        // fail, so a mistyped path can't pass unnoticed as long as the case expects at least one
        // text.
        return texts;
    };
}

// Carries only the parameter type; the cases share no state and need no set-up. All four tables
// are run through this one fixture under different prefixes, which gives test names such as
// Songs/ReaderPage.ReadsEveryGoodItemAndSkipsMalformedOnes/EmbySongs. A new group of readers needs
// only another table and another instantiation, not another test.
class ReaderPage : public testing::TestWithParam<PageCase>
{
};

// Runs once for every entry of every table. The order is fixed: open the window, read, compare the
// number of texts, then compare the texts one by one. The test knows nothing about servers or
// entity types, so whatever is special to a reader belongs in its table entry.
TEST_P(ReaderPage, ReadsEveryGoodItemAndSkipsMalformedOnes)
{
    // The window has to be complete before read() is called, because the entities are described
    // inside that call and not afterwards. Setting its end after the reading would come too late
    // for the description.
    ReadWindow window;
    // The start is taken here, right before the reading, and not at program start when the tables
    // are built. That keeps the window narrow, so an old or wrongly converted time can't fall into
    // it by chance. If the start were taken after read(), times stamped by the reader would lie
    // before it. With a start of 12:00:00 the window ends at 12:01:00, so a reading must take less
    // than a minute.
    window.from = QDateTime::currentDateTime();
    // The reading happens inside read(); a late "to" keeps the window closed around it.
    window.to = window.from.addSecs(60);
    // The result is kept in a variable so that the reading happens once. Calling read() again in
    // the checks below would create new entities with later clock times, and the size and the
    // texts could then come from different readings.
    const std::vector<std::string> actual = GetParam().read(window);
    // This must be an ASSERT, which leaves the test at once. If a malformed item slipped through
    // in EmbySongs, there would be three texts against two expected ones, and the loop below would
    // read past the end of expected. If a good item were dropped, the loop would stop early and
    // could miss the loss, so the count is checked in both directions.
    ASSERT_EQ(actual.size(), GetParam().expected.size());
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong item. The
    // printed index counts the kept items, not the items in the sample: in AudioStationSongs "item
    // 1" is the song at position 2, because the entry between the two good songs was skipped.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], GetParam().expected[i]) << "item " << i;
}

// Songs

const std::vector<PageCase> songPages {
    { "AudioStationSongs",
        page(jsonItems(u"audiostation/entity-songs.json"_s, { u"data"_s, u"songs"_s }),
            [](const QJsonObject& item, int position) { return songFromAudioStation(item, position, serverId); }),
        { expectedText<Song>({ { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"id"_s, u"music_1"_s }, { u"title"_s, u"Track 2"_s },
              { u"album"_s, u"七里香"_s }, { u"artists"_s, u"[\"周杰伦\"]"_s },
              { u"albumArtists"_s, u"[\"周杰伦\"]"_s }, { u"discNumber"_s, u"1"_s }, { u"track"_s, u"2"_s },
              { u"year"_s, u"2004"_s }, { u"size"_s, u"28000000"_s }, { u"suffix"_s, u"flac"_s },
              { u"starred"_s, u"now"_s }, { u"duration"_s, u"215"_s }, { u"bitRate"_s, u"320"_s },
              { u"path"_s, u"/music/周杰伦/七里香/02.flac"_s }, { u"createTime"_s, localMinute(0) },
              { u"albumId"_s, md5Hex(u"七里香"_s) }, { u"artistIds"_s, md5(u"周杰伦"_s) },
              { u"albumArtistIds"_s, md5(u"周杰伦"_s) }, { u"type"_s, u"file"_s }, { u"rating"_s, u"5"_s },
              { u"titleAlpha"_s, u"track 0000000002"_s }, { u"artistAlpha"_s, u"zjl"_s }, { u"albumAlpha"_s, u"qlx"_s },
              { u"albumPeak"_s, u"1.0"_s }, { u"trackPeak"_s, u"0.98"_s }, { u"albumGain"_s, u"-7.25"_s },
              { u"trackGain"_s, u"-6.5"_s } }),
            // The position in the answer stands in for the adding time: item 2 is minute 2.
            expectedText<Song>({ { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"id"_s, u"music_2"_s }, { u"albumId"_s, md5Hex(QString()) },
                { u"discNumber"_s, u"0"_s }, { u"track"_s, u"0"_s }, { u"year"_s, u"1970"_s },
                { u"suffix"_s, u"mp3"_s }, { u"createTime"_s, localMinute(2) } }) } },
    { "EmbySongs",
        page(jsonItems(u"emby/entity-songs.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return songFromEmbyItem(item, section, serverId, true); }),
        { expectedText<Song>({ { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, section },
              { u"id"_s, u"e1"_s }, { u"title"_s, u"晴天"_s }, { u"album"_s, u"叶惠美"_s },
              { u"artists"_s, u"[\"周杰伦\",\"Lara\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s },
              { u"discNumber"_s, u"2"_s }, { u"track"_s, u"3"_s }, { u"year"_s, u"2003"_s },
              { u"coverArtId"_s, u"e1"_s }, { u"size"_s, u"30000000"_s }, { u"contentType"_s, u"Audio"_s },
              { u"suffix"_s, u"flac"_s }, { u"starred"_s, u"now"_s }, { u"duration"_s, u"201"_s },
              { u"bitRate"_s, u"321"_s }, { u"path"_s, u"/music/qt.flac"_s }, { u"playCount"_s, u"1"_s },
              { u"createTime"_s, u"2024-03-05T07:08:09.000Z"_s }, { u"albumId"_s, u"al1"_s },
              { u"artistIds"_s, u"[\"ar1\",\"ar2\"]"_s }, { u"albumArtistIds"_s, u"[\"ar1\"]"_s },
              { u"type"_s, u"Audio"_s }, { u"lastPlayTime"_s, u"2024-04-01T12:00:00.000Z"_s },
              { u"lyric"_s, u"[00:01.00]故事的小黄花"_s }, { u"titleAlpha"_s, u"qt"_s },
              { u"artistAlpha"_s, u"zjllara"_s }, { u"albumAlpha"_s, u"yhm"_s }, { u"removeId"_s, u"pi1"_s },
              { u"mediaSourceId"_s, u"abc,2"_s } }),
            expectedText<Song>({ { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, section }, { u"id"_s, u"e2"_s }, { u"discNumber"_s, u"1"_s }, { u"track"_s, u"1"_s },
                { u"year"_s, u"1970"_s }, { u"coverArtId"_s, u"e2"_s } }) } },
    { "JellyfinSongs",
        page(jsonItems(u"jellyfin/entity-songs.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return songFromEmbyItem(item, section, serverId); }),
        { expectedText<Song>({ { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"id"_s, u"e1"_s }, { u"title"_s, u"晴天"_s }, { u"album"_s, u"叶惠美"_s },
              { u"artists"_s, u"[\"周杰伦\",\"Lara\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s },
              { u"discNumber"_s, u"2"_s }, { u"track"_s, u"3"_s }, { u"year"_s, u"2003"_s },
              { u"coverArtId"_s, u"tag1"_s }, { u"size"_s, u"30000000"_s }, { u"contentType"_s, u"Audio"_s },
              { u"suffix"_s, u"flac"_s }, { u"starred"_s, u"now"_s }, { u"duration"_s, u"201"_s },
              { u"bitRate"_s, u"321"_s }, { u"path"_s, u"/music/qt.flac"_s }, { u"playCount"_s, u"1"_s },
              { u"createTime"_s, u"2024-03-05T07:08:09.000Z"_s }, { u"albumId"_s, u"al1"_s },
              { u"artistIds"_s, u"[\"ar1\",\"ar2\"]"_s }, { u"albumArtistIds"_s, u"[\"ar1\"]"_s },
              { u"type"_s, u"Audio"_s }, { u"lastPlayTime"_s, u"2024-04-01T12:00:00.000Z"_s },
              { u"lyric"_s, u"[00:01.00]故事的小黄花"_s }, { u"titleAlpha"_s, u"qt"_s },
              { u"artistAlpha"_s, u"zjllara"_s }, { u"albumAlpha"_s, u"yhm"_s }, { u"removeId"_s, u"pi1"_s },
              { u"mediaSourceId"_s, u"abc,2"_s } }),
            expectedText<Song>({ { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, section }, { u"id"_s, u"e2"_s }, { u"discNumber"_s, u"1"_s }, { u"track"_s, u"1"_s },
                { u"year"_s, u"1970"_s } }) } },
    { "PlexTracks",
        page(xmlItems(u"plex/entity-tracks.xml"_s, {}),
            [](const XmlElement& item) { return songFromPlexTrack(item, u"3"_s, serverId); }),
        { expectedText<Song>({ { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"3"_s },
              { u"id"_s, u"101"_s }, { u"title"_s, u"Track 2"_s }, { u"album"_s, u"七里香"_s },
              { u"artists"_s, u"[\"周杰伦\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s },
              { u"discNumber"_s, u"1"_s }, { u"track"_s, u"2"_s }, { u"year"_s, u"2004"_s },
              { u"coverArtId"_s, u"/library/metadata/100/thumb/1690000000"_s }, { u"size"_s, u"38000000"_s },
              { u"suffix"_s, u"flac"_s }, { u"starred"_s, u"2023-11-14T22:13:20.000Z"_s }, { u"duration"_s, u"215"_s },
              { u"bitRate"_s, u"1411"_s }, { u"path"_s, u"/music/周杰伦/七里香/02.flac"_s }, { u"playCount"_s, u"7"_s },
              { u"createTime"_s, u"2023-07-22T04:26:40.000Z"_s }, { u"albumId"_s, u"100"_s },
              { u"artistIds"_s, u"[\"99\"]"_s }, { u"albumArtistIds"_s, u"[\"99\"]"_s }, { u"type"_s, u"track"_s },
              { u"lastPlayTime"_s, u"2023-11-14T22:21:40.000Z"_s }, { u"rating"_s, u"10"_s },
              { u"titleAlpha"_s, u"track 0000000002"_s }, { u"artistAlpha"_s, u"zjl"_s }, { u"albumAlpha"_s, u"qlx"_s },
              { u"removeId"_s, u"101"_s }, { u"albumPeak"_s, u"1.0"_s }, { u"trackPeak"_s, u"0.98"_s },
              { u"albumGain"_s, u"-7.25"_s }, { u"trackGain"_s, u"-6.5"_s },
              { u"mediaSourceId"_s, u"/library/parts/1/file.flac,11,12"_s } }),
            expectedText<Song>(
                { { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"3"_s },
                    { u"discNumber"_s, u"0"_s }, { u"track"_s, u"0"_s }, { u"year"_s, u"1970"_s },
                    { u"albumId"_s, u"unknown"_s }, { u"type"_s, u"track"_s }, { u"mediaSourceId"_s, u""_s } }) } },
    { "SubsonicXmlSongs",
        page(xmlItems(u"subsonic/entity-songs.xml"_s, { u"randomSongs"_s }),
            [](const XmlElement& item) { return songFromSubsonicChild(item, serverId); }),
        { expectedText<Song>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"id"_s, u"s1"_s }, { u"title"_s, u"Track 2"_s },
              { u"album"_s, u"七里香"_s }, { u"artists"_s, u"[\"周杰伦\"]"_s }, { u"discNumber"_s, u"1"_s },
              { u"track"_s, u"2"_s }, { u"year"_s, u"2004"_s }, { u"coverArtId"_s, u"al-1"_s },
              { u"size"_s, u"28000000"_s }, { u"contentType"_s, u"audio/flac"_s }, { u"suffix"_s, u"flac"_s },
              { u"starred"_s, u"2024-03-05T07:08:09.000Z"_s }, { u"duration"_s, u"215"_s }, { u"bitRate"_s, u"320"_s },
              { u"path"_s, u"周杰伦/七里香/02.flac"_s }, { u"playCount"_s, u"4"_s },
              { u"createTime"_s, u"2024-01-02T03:04:05.000Z"_s }, { u"albumId"_s, u"al-1"_s },
              { u"artistIds"_s, u"[\"ar-1\"]"_s }, { u"type"_s, u"music"_s }, { u"rating"_s, u"4"_s },
              { u"titleAlpha"_s, u"track 0000000002"_s }, { u"artistAlpha"_s, u"zjl"_s },
              { u"albumAlpha"_s, u"qlx"_s } }),
            // The extended form: artists from the child elements, the attributes ignored.
            expectedText<Song>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"id"_s, u"s2"_s }, { u"title"_s, u"Duet"_s },
                { u"album"_s, u"七里香"_s }, { u"artists"_s, u"[\"周杰伦\",\"Lara\"]"_s }, { u"discNumber"_s, u"2"_s },
                { u"track"_s, u"3"_s }, { u"year"_s, u"2004"_s }, { u"size"_s, u"1000"_s }, { u"duration"_s, u"60"_s },
                { u"bitRate"_s, u"128"_s }, { u"createTime"_s, u"2024-01-02T03:04:05.000Z"_s },
                { u"albumId"_s, u"al-1"_s }, { u"artistIds"_s, u"[\"ar-1\",\"ar-2\"]"_s }, { u"type"_s, u"music"_s },
                { u"titleAlpha"_s, u"duet"_s }, { u"artistAlpha"_s, u"zjllara"_s }, { u"albumAlpha"_s, u"qlx"_s } }),
            expectedText<Song>(
                { { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                    { u"artists"_s, u"[\"\"]"_s }, { u"artistIds"_s, u"[\"\"]"_s }, { u"discNumber"_s, u"1"_s },
                    { u"track"_s, u"1"_s }, { u"year"_s, u"1970"_s }, { u"createTime"_s, u"now"_s } }) } },
    { "NavidromeSubsonicJsonSongs",
        page(jsonItems(
                 u"navidrome/entity-subsonic-songs.json"_s, { u"subsonic-response"_s, u"songsByGenre"_s, u"song"_s }),
            [](const QJsonObject& item) { return songFromSubsonicEntry(item, serverId); }),
        { expectedText<Song>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"id"_s, u"n1"_s }, { u"title"_s, u"Track 2"_s },
              { u"album"_s, u"七里香"_s }, { u"artists"_s, u"[\"周杰伦\"]"_s }, { u"discNumber"_s, u"1"_s },
              { u"track"_s, u"2"_s }, { u"year"_s, u"2004"_s }, { u"coverArtId"_s, u"mf-n1"_s },
              { u"size"_s, u"28000000"_s }, { u"contentType"_s, u"audio/flac"_s }, { u"suffix"_s, u"flac"_s },
              { u"starred"_s, u"2024-03-05T07:08:09.000Z"_s }, { u"duration"_s, u"215"_s }, { u"bitRate"_s, u"320"_s },
              { u"path"_s, u"周杰伦/七里香/02.flac"_s }, { u"playCount"_s, u"4"_s },
              { u"createTime"_s, u"2024-01-02T03:04:05.000Z"_s }, { u"albumId"_s, u"al1"_s },
              { u"artistIds"_s, u"[\"ar1\"]"_s }, { u"type"_s, u"music"_s },
              { u"lastPlayTime"_s, u"2024-04-01T12:00:00.000Z"_s }, { u"rating"_s, u"4"_s },
              { u"titleAlpha"_s, u"track 0000000002"_s }, { u"artistAlpha"_s, u"zjl"_s },
              { u"albumAlpha"_s, u"qlx"_s } }),
            expectedText<Song>(
                { { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                    { u"track"_s, u"1"_s }, { u"year"_s, u"1970"_s }, { u"createTime"_s, u"now"_s } }) } },
    { "NavidromeNativeSongs",
        page(jsonItems(u"navidrome/entity-songs.json"_s, {}),
            [](const QJsonObject& item) { return songFromNavidrome(item, serverId); }),
        { expectedText<Song>(
              { { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                  { u"id"_s, u"f1"_s }, { u"title"_s, u"Track 2"_s }, { u"album"_s, u"七里香"_s },
                  { u"artists"_s, u"[\"周杰伦\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s },
                  { u"discNumber"_s, u"1"_s }, { u"discSubtitle"_s, u"Disc One"_s }, { u"track"_s, u"2"_s },
                  { u"year"_s, u"2004"_s }, { u"coverArtId"_s, u"mf-f1"_s }, { u"size"_s, u"28000000"_s },
                  { u"suffix"_s, u"flac"_s }, { u"starred"_s, u"2024-03-05T07:08:09.000Z"_s },
                  { u"duration"_s, u"215"_s }, { u"bitRate"_s, u"320"_s }, { u"path"_s, u"/music/a.flac"_s },
                  { u"playCount"_s, u"4"_s }, { u"createTime"_s, u"2024-01-02T03:04:05.000Z"_s },
                  { u"albumId"_s, u"al1"_s }, { u"artistIds"_s, u"[\"ar1\"]"_s },
                  { u"albumArtistIds"_s, u"[\"ar1\"]"_s }, { u"type"_s, u"navidrome"_s },
                  { u"lastPlayTime"_s, u"2024-04-01T12:00:00.000Z"_s }, { u"lyric"_s, u"[00:01.500] first\nplain\n"_s },
                  { u"rating"_s, u"4"_s }, { u"titleAlpha"_s, u"track 0000000002"_s }, { u"artistAlpha"_s, u"zjl"_s },
                  { u"albumAlpha"_s, u"qlx"_s }, { u"removeId"_s, u"7"_s }, { u"albumPeak"_s, u"1.0"_s },
                  { u"trackPeak"_s, u"0.98"_s }, { u"albumGain"_s, u"-7.25"_s }, { u"trackGain"_s, u"-6.5"_s } }),
            expectedText<Song>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"year"_s, u"1970"_s }, { u"type"_s, u"navidrome"_s } }) } },
};
// The lambda names each test after its case instead of a running number, so names stay stable when
// entries are added or moved. Several expectations above are easy to break. Digits in titleAlpha
// are padded to ten places: "Track 2" becomes "track 0000000002", which sorts before track 10 as
// plain text. A song without a year gets 1970. Emby and Jellyfin share songFromEmbyItem, and its
// last argument changes the server type and the cover: the item id "e1" for Emby, "tag1" for
// Jellyfin.
INSTANTIATE_TEST_SUITE_P(
    Songs, ReaderPage, testing::ValuesIn(songPages), [](const auto& info) { return std::string(info.param.name); });

// Albums

const std::vector<PageCase> albumPages {
    { "AudioStationAlbums",
        page(jsonItems(u"audiostation/entity-albums.json"_s, { u"data"_s, u"albums"_s }),
            [](const QJsonObject& item) { return albumFromAudioStation(item, serverId); }),
        { expectedText<Album>({ { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"id"_s, md5Hex(u"七里香"_s) }, { u"title"_s, u"七里香"_s },
              { u"artists"_s, u"[\"周杰伦\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s }, { u"year"_s, u"2004"_s },
              { u"coverArtId"_s, u"七里香"_s }, { u"createdTime"_s, u"now"_s }, { u"artistIds"_s, md5(u"周杰伦"_s) },
              { u"albumArtistIds"_s, md5(u"周杰伦"_s) }, { u"titleAlpha"_s, u"qlx"_s },
              { u"artistAlpha"_s, u"zjl"_s } }),
            // No name: the id is the digest of the text "null"; no artist: one empty one.
            expectedText<Album>({ { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"id"_s, md5Hex(u"null"_s) }, { u"artists"_s, u"[\"\"]"_s },
                { u"albumArtists"_s, u"[\"\"]"_s }, { u"coverArtId"_s, u""_s }, { u"createdTime"_s, u"now"_s },
                { u"artistIds"_s, md5(QString()) }, { u"albumArtistIds"_s, md5(QString()) } }) } },
    { "EmbyAlbums",
        page(jsonItems(u"emby/entity-albums.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return albumFromEmby(item, section, serverId); }),
        { expectedText<Album>({ { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"id"_s, u"al1"_s }, { u"title"_s, u"叶惠美"_s },
              { u"artists"_s, u"[\"周杰伦\",\"Lara\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s },
              { u"year"_s, u"2003"_s }, { u"coverArtId"_s, u"img1"_s }, { u"starred"_s, u"now"_s },
              { u"duration"_s, u"201"_s }, { u"createdTime"_s, u"2024-03-05T07:08:09.000Z"_s },
              { u"artistIds"_s, u"[\"ar1\",\"ar2\"]"_s }, { u"albumArtistIds"_s, u"[\"ar1\"]"_s },
              { u"songCount"_s, u"11"_s }, { u"titleAlpha"_s, u"yhm"_s }, { u"artistAlpha"_s, u"zjllara"_s } }),
            expectedText<Album>(
                { { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, section },
                    { u"id"_s, u"al2"_s }, { u"coverArtId"_s, u"al2"_s }, { u"createdTime"_s, u"now"_s } }) } },
    { "JellyfinAlbums",
        page(jsonItems(u"jellyfin/entity-albums.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return albumFromJellyfin(item, section, serverId); }),
        { expectedText<Album>({ { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"id"_s, u"al1"_s }, { u"title"_s, u"叶惠美"_s },
              { u"artists"_s, u"[\"周杰伦\",\"Lara\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s },
              { u"year"_s, u"2003"_s }, { u"coverArtId"_s, u"al1"_s }, { u"starred"_s, u"now"_s },
              { u"duration"_s, u"201"_s }, { u"createdTime"_s, u"2024-03-05T07:08:09.000Z"_s },
              { u"artistIds"_s, u"[\"ar1\",\"ar2\"]"_s }, { u"albumArtistIds"_s, u"[\"ar1\"]"_s },
              { u"songCount"_s, u"11"_s }, { u"titleAlpha"_s, u"yhm"_s }, { u"artistAlpha"_s, u"zjllara"_s } }),
            expectedText<Album>(
                { { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, section },
                    { u"id"_s, u"al2"_s }, { u"coverArtId"_s, u"al2"_s }, { u"createdTime"_s, u"now"_s } }) } },
    { "NavidromeAlbums",
        page(jsonItems(u"navidrome/entity-albums.json"_s, {}),
            [](const QJsonObject& item) { return albumFromNavidrome(item, serverId); }),
        { expectedText<Album>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"id"_s, u"al1"_s }, { u"title"_s, u"七里香"_s },
              { u"artists"_s, u"[\"周杰伦\"]"_s }, { u"albumArtists"_s, u"[\"周杰伦\"]"_s }, { u"year"_s, u"2004"_s },
              { u"coverArtId"_s, u"al1"_s }, { u"rating"_s, u"4.0"_s }, { u"starred"_s, u"2024-03-05T07:08:09.000Z"_s },
              { u"duration"_s, u"2730"_s }, { u"createdTime"_s, u"2024-05-01T08:00:00.000Z"_s },
              { u"artistIds"_s, u"[\"ar1\"]"_s }, { u"albumArtistIds"_s, u"[\"ar1\"]"_s }, { u"songCount"_s, u"10"_s },
              { u"titleAlpha"_s, u"qlx"_s }, { u"artistAlpha"_s, u"zjl"_s } }),
            expectedText<Album>(
                { { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                    { u"id"_s, u"al2"_s }, { u"coverArtId"_s, u"al2"_s }, { u"createdTime"_s, u"now"_s } }) } },
    { "PlexAlbums",
        page(xmlItems(u"plex/entity-albums.xml"_s, {}),
            [](const XmlElement& item) { return albumFromPlex(item, u"3"_s, serverId); }),
        { expectedText<Album>({ { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"3"_s },
              { u"id"_s, u"100"_s }, { u"title"_s, u"七里香"_s }, { u"artists"_s, u"[\"周杰伦\"]"_s },
              { u"albumArtists"_s, u"[\"周杰伦\"]"_s }, { u"year"_s, u"2004"_s },
              { u"coverArtId"_s, u"/library/metadata/100/thumb/1690000000"_s }, { u"rating"_s, u"10.0"_s },
              { u"starred"_s, u"2023-11-14T22:13:20.000Z"_s }, { u"createdTime"_s, u"2023-07-22T04:26:40.000Z"_s },
              { u"artistIds"_s, u"[\"99\"]"_s }, { u"albumArtistIds"_s, u"[\"99\"]"_s }, { u"songCount"_s, u"10"_s },
              { u"titleAlpha"_s, u"qlx"_s }, { u"artistAlpha"_s, u"zjl"_s } }),
            expectedText<Album>({ { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"3"_s }, { u"title"_s, u"unknown"_s }, { u"coverArtId"_s, u""_s },
                { u"createdTime"_s, u"now"_s }, { u"titleAlpha"_s, u"unknown"_s } }),
            // A rating of 10 without a rating time is no favourite mark for albums.
            expectedText<Album>({ { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"3"_s }, { u"id"_s, u"106"_s }, { u"title"_s, u"rated ten without time"_s },
                { u"coverArtId"_s, u""_s }, { u"rating"_s, u"10.0"_s }, { u"createdTime"_s, u"now"_s },
                { u"titleAlpha"_s, u"rated ten without time"_s } }) } },
    { "SubsonicAlbums",
        page(xmlItems(u"subsonic/entity-albums.xml"_s, { u"albumList2"_s }),
            [](const XmlElement& item) { return albumFromSubsonic(item, serverId); }),
        { expectedText<Album>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"id"_s, u"al-1"_s }, { u"title"_s, u"七里香"_s },
              { u"artists"_s, u"[\"周杰伦\"]"_s }, { u"year"_s, u"2004"_s }, { u"coverArtId"_s, u"al-1"_s },
              { u"rating"_s, u"4.5"_s }, { u"starred"_s, u"2024-03-05T07:08:09.000Z"_s }, { u"duration"_s, u"2730"_s },
              { u"createdTime"_s, u"2024-01-02T03:04:05.000Z"_s }, { u"artistIds"_s, u"[\"ar-1\"]"_s },
              { u"songCount"_s, u"10"_s }, { u"titleAlpha"_s, u"qlx"_s }, { u"artistAlpha"_s, u"zjl"_s } }),
            expectedText<Album>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"artists"_s, u"[\"\"]"_s }, { u"coverArtId"_s, u""_s },
                { u"createdTime"_s, u"now"_s }, { u"artistIds"_s, u"[\"\"]"_s } }),
            expectedText<Album>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"id"_s, u"al-3"_s }, { u"title"_s, u"only a name"_s },
                { u"artists"_s, u"[\"\"]"_s }, { u"coverArtId"_s, u"al-3"_s }, { u"createdTime"_s, u"now"_s },
                { u"artistIds"_s, u"[\"\"]"_s }, { u"titleAlpha"_s, u"only a name"_s } }) } },
};
// Every entity table needs its own prefix here, since the fixture is shared. In the album table
// the Audio Station id is the digest of the album name, the same value its songs carry as albumId,
// and that equality is what ties the two together. Emby prefers an image id ("img1") as the cover
// and falls back to the album id ("al2"), while Jellyfin expects the album id both times. An album
// without a creation time is expected to get the time of reading, written "now".
INSTANTIATE_TEST_SUITE_P(
    Albums, ReaderPage, testing::ValuesIn(albumPages), [](const auto& info) { return std::string(info.param.name); });

// Artists

const std::vector<PageCase> artistPages {
    { "AudioStationArtists",
        page(jsonItems(u"audiostation/entity-artists.json"_s, { u"data"_s, u"artists"_s }),
            [](const QJsonObject& item) { return artistFromAudioStation(item, serverId); }),
        { expectedText<Artist>(
              { { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                  { u"itemId"_s, md5Hex(u"周杰伦"_s) }, { u"name"_s, u"周杰伦"_s }, { u"indexType"_s, u"Z"_s } }),
            expectedText<Artist>(
                { { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                    { u"itemId"_s, md5Hex(u"null"_s) }, { u"name"_s, u"[Unknown]"_s } }) } },
    { "EmbyArtists",
        page(jsonItems(u"emby/entity-artists.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return artistFromEmby(item, section, serverId, true); }),
        { expectedText<Artist>({ { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"itemId"_s, u"ar1"_s }, { u"name"_s, u"周杰伦"_s },
              { u"biography"_s, u"Taiwanese singer."_s }, { u"albumCount"_s, u"15"_s }, { u"songCount"_s, u"180"_s },
              { u"playCount"_s, u"0"_s }, { u"indexType"_s, u"Z"_s }, { u"starred"_s, u"now"_s } }),
            expectedText<Artist>(
                { { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, section },
                    { u"itemId"_s, u"ar2"_s }, { u"songCount"_s, u"0"_s }, { u"playCount"_s, u"0"_s } }) } },
    { "JellyfinArtists",
        page(jsonItems(u"jellyfin/entity-artists.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return artistFromEmby(item, section, serverId); }),
        { expectedText<Artist>({ { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"itemId"_s, u"ar1"_s }, { u"name"_s, u"周杰伦"_s },
              { u"biography"_s, u"Taiwanese singer."_s }, { u"albumCount"_s, u"15"_s }, { u"songCount"_s, u"180"_s },
              { u"playCount"_s, u"0"_s }, { u"indexType"_s, u"Z"_s }, { u"starred"_s, u"now"_s } }),
            expectedText<Artist>(
                { { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, section },
                    { u"itemId"_s, u"ar2"_s }, { u"songCount"_s, u"0"_s }, { u"playCount"_s, u"0"_s } }) } },
    { "NavidromeArtists",
        page(jsonItems(u"navidrome/entity-artists.json"_s, {}),
            [](const QJsonObject& item) { return artistFromNavidrome(item, serverId); }),
        { expectedText<Artist>(
              { { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                  { u"itemId"_s, u"ar1"_s }, { u"name"_s, u"周杰伦"_s }, { u"biography"_s, u"Taiwanese singer."_s },
                  { u"albumCount"_s, u"15"_s }, { u"songCount"_s, u"180"_s }, { u"playCount"_s, u"42"_s },
                  { u"rating"_s, u"5"_s }, { u"size"_s, u"4000000000.0"_s }, { u"indexType"_s, u"Z"_s },
                  { u"playDate"_s, u"2024-04-01T12:00:00.000Z"_s }, { u"starred"_s, u"2024-03-05T07:08:09.000Z"_s } }),
            expectedText<Artist>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"name"_s, u"7 Seconds"_s }, { u"size"_s, u"0.0"_s } }) } },
    { "NavidromeSimilarArtists",
        page(jsonItems(u"navidrome/entity-similar-artists.json"_s, {}),
            [](const QJsonObject& item) { return artistFromNavidromeList(item, serverId); }),
        { expectedText<Artist>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"itemId"_s, u"ar2"_s }, { u"name"_s, u"Lara"_s },
              { u"albumCount"_s, u"3"_s }, { u"artistImageUrl"_s, u"https://img.example/lara.jpg"_s } }),
            // List entries are never given an index letter of their own.
            expectedText<Artist>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"name"_s, u"Zed"_s } }) } },
    { "PlexArtists",
        page(xmlItems(u"plex/entity-artists.xml"_s, {}),
            [](const XmlElement& item) { return artistFromPlex(item, u"3"_s, serverId); }),
        { expectedText<Artist>(
              { { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"3"_s },
                  { u"itemId"_s, u"99"_s }, { u"name"_s, u"周杰伦"_s }, { u"biography"_s, u"Taiwanese singer."_s },
                  { u"rating"_s, u"10"_s }, { u"artistImageUrl"_s, u"/library/metadata/99/thumb/1690000000"_s },
                  { u"indexType"_s, u"Z"_s }, { u"starred"_s, u"2023-11-14T22:13:20.000Z"_s } }),
            expectedText<Artist>({ { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"3"_s }, { u"rating"_s, u"0"_s } }) } },
    { "SubsonicArtists",
        page(xmlItems(u"subsonic/entity-artists.xml"_s, { u"artists"_s, u"index"_s }),
            [](const XmlElement& item) { return artistFromSubsonic(item, serverId); }),
        { expectedText<Artist>(
              { { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                  { u"itemId"_s, u"ar-1"_s }, { u"name"_s, u"周杰伦"_s }, { u"albumCount"_s, u"15"_s },
                  { u"rating"_s, u"5"_s }, { u"artistImageUrl"_s, u"https://img.example/jay.jpg"_s },
                  { u"indexType"_s, u"Z"_s }, { u"starred"_s, u"2024-03-05T07:08:09.000Z"_s } }),
            expectedText<Artist>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"rating"_s, u"0"_s } }) } },
};
// The artist cases pin down the index letter: 周杰伦 is filed under Z, the first letter of its
// romanised form, while "7 Seconds" starts with a digit and its entry names no indexType. As with
// songs, Emby and Jellyfin go through one reader, artistFromEmby, and only the extra true argument
// turns the server type into "emby". An Audio Station artist without a name is shown as
// "[Unknown]", but its id is still the digest of the text "null" and not of that label.
INSTANTIATE_TEST_SUITE_P(
    Artists, ReaderPage, testing::ValuesIn(artistPages), [](const auto& info) { return std::string(info.param.name); });

// Playlists and sections

const QString owner = u"alice"_s;

// Holds playlists and library sections in one table, which works because PageCase hides the entity
// type. The owner constant is passed to the Audio Station, Emby, Jellyfin and Plex readers; the
// Navidrome and Subsonic readers don't take it, so there "alice" has to come from the item itself,
// and their minimal entries name no owner. isPublic is written out only where it is false. The
// Navidrome rules are compared as compact JSON with keys in alphabetical order, the order in which
// QJsonObject keeps them, so a writer with another order or spacing would fail.
const std::vector<PageCase> playlistPages {
    { "AudioStationPlaylists",
        page(jsonItems(u"audiostation/entity-playlists.json"_s, { u"data"_s, u"playlists"_s }),
            [](const QJsonObject& item) { return playlistFromAudioStation(item, serverId, owner); }),
        { expectedText<Playlist>(
              { { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                  { u"itemId"_s, u"playlist_personal_normal/1"_s }, { u"name"_s, u"Favourites"_s },
                  { u"owner"_s, owner }, { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }),
            expectedText<Playlist>(
                { { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                    { u"itemId"_s, u"playlist_shared_normal/2"_s }, { u"name"_s, u"共享歌曲"_s }, { u"owner"_s, owner },
                    { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }),
            expectedText<Playlist>({ { u"serverType"_s, u"audioStation"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"name"_s, u"__SYNO_AUDIO_SHARED_SONGS__ copy"_s },
                { u"owner"_s, owner }, { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }) } },
    { "EmbyPlaylists",
        page(jsonItems(u"emby/entity-playlists.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return playlistFromEmby(item, serverId, owner, section, true); }),
        { expectedText<Playlist>({ { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"itemId"_s, u"pl1"_s }, { u"name"_s, u"Road trip"_s },
              { u"songCount"_s, u"12"_s }, { u"duration"_s, u"2501"_s }, { u"isPublic"_s, u"false"_s },
              { u"owner"_s, owner }, { u"createTime"_s, u"2024-03-05T07:08:09.000Z"_s },
              { u"updateTime"_s, u"2024-04-01T12:00:00.000Z"_s } }),
            expectedText<Playlist>({ { u"serverType"_s, u"emby"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, section }, { u"name"_s, u"Empty"_s }, { u"isPublic"_s, u"false"_s },
                { u"owner"_s, owner }, { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }) } },
    { "JellyfinPlaylists",
        page(jsonItems(u"jellyfin/entity-playlists.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return playlistFromEmby(item, serverId, owner, section); }),
        { expectedText<Playlist>({ { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"itemId"_s, u"pl1"_s }, { u"name"_s, u"Road trip"_s },
              { u"songCount"_s, u"12"_s }, { u"duration"_s, u"2501"_s }, { u"isPublic"_s, u"false"_s },
              { u"owner"_s, owner }, { u"createTime"_s, u"2024-03-05T07:08:09.000Z"_s },
              { u"updateTime"_s, u"2024-04-01T12:00:00.000Z"_s } }),
            expectedText<Playlist>({ { u"serverType"_s, u"jellyfin"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, section }, { u"name"_s, u"Empty"_s }, { u"isPublic"_s, u"false"_s },
                { u"owner"_s, owner }, { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }) } },
    { "NavidromePlaylists",
        page(jsonItems(u"navidrome/entity-playlists.json"_s, {}),
            [](const QJsonObject& item) { return playlistFromNavidrome(item, serverId); }),
        { expectedText<Playlist>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"itemId"_s, u"p1"_s }, { u"name"_s, u"Smart mix"_s },
              { u"songCount"_s, u"15"_s }, { u"duration"_s, u"3600"_s },
              { u"rules"_s,
                  u"{\"all\":[{\"is\":{\"loved\":true}}],\"limit\":100,\"order\":\"asc\",\"sort\":\"title\"}"_s },
              { u"owner"_s, owner }, { u"createTime"_s, u"2024-03-05T07:08:09.000Z"_s },
              { u"updateTime"_s, u"2024-04-01T12:00:00.000Z"_s } }),
            expectedText<Playlist>({ { u"serverType"_s, u"navidrome"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"itemId"_s, u"p2"_s }, { u"isPublic"_s, u"false"_s },
                { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }) } },
    { "PlexPlaylists",
        page(xmlItems(u"plex/entity-playlists.xml"_s, {}),
            [](const XmlElement& item) { return playlistFromPlex(item, serverId, owner, section); }),
        { expectedText<Playlist>({ { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, section }, { u"itemId"_s, u"500"_s }, { u"name"_s, u"Road trip"_s },
              { u"songCount"_s, u"12"_s }, { u"duration"_s, u"3600"_s }, { u"isPublic"_s, u"false"_s },
              { u"owner"_s, owner }, { u"createTime"_s, u"2023-07-22T04:26:40.000Z"_s },
              { u"updateTime"_s, u"2023-11-14T22:13:20.000Z"_s } }),
            expectedText<Playlist>({ { u"serverType"_s, u"plex"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, section }, { u"isPublic"_s, u"false"_s }, { u"owner"_s, owner },
                { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }) } },
    { "SubsonicPlaylists",
        page(xmlItems(u"subsonic/entity-playlists.xml"_s, { u"playlists"_s }),
            [](const XmlElement& item) { return playlistFromSubsonic(item, serverId); }),
        { expectedText<Playlist>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
              { u"sectionId"_s, u"default"_s }, { u"itemId"_s, u"1"_s }, { u"name"_s, u"Road trip"_s },
              { u"songCount"_s, u"12"_s }, { u"duration"_s, u"3600"_s }, { u"owner"_s, owner },
              { u"createTime"_s, u"2024-03-05T07:08:09.000Z"_s }, { u"updateTime"_s, u"2024-04-01T12:00:00.000Z"_s } }),
            // Only the exact text "true" makes a playlist public.
            expectedText<Playlist>({ { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId },
                { u"sectionId"_s, u"default"_s }, { u"itemId"_s, u"2"_s }, { u"name"_s, u"Capital True"_s },
                { u"songCount"_s, u"1"_s }, { u"duration"_s, u"60"_s }, { u"isPublic"_s, u"false"_s },
                { u"owner"_s, owner }, { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }),
            expectedText<Playlist>(
                { { u"serverType"_s, u"subsonic"_s }, { u"serverId"_s, serverId }, { u"sectionId"_s, u"default"_s },
                    { u"isPublic"_s, u"false"_s }, { u"createTime"_s, u"now"_s }, { u"updateTime"_s, u"now"_s } }) } },
    { "EmbyViews",
        page(jsonItems(u"emby/entity-views.json"_s, { u"Items"_s }),
            [](const QJsonObject& item) { return sectionFromEmby(item); }),
        { expectedText<MSSection>({ { u"key"_s, u"v1"_s }, { u"type"_s, u"music"_s }, { u"title"_s, u"Music"_s },
              { u"scannedAt"_s, u"now"_s } }),
            expectedText<MSSection>({ { u"key"_s, u"v2"_s }, { u"type"_s, u"movies"_s }, { u"title"_s, u"Films"_s },
                { u"scannedAt"_s, u"now"_s } }),
            expectedText<MSSection>({ { u"scannedAt"_s, u"now"_s } }) } },
    { "PlexSections",
        page(xmlItems(u"plex/entity-sections.xml"_s, {}), [](const XmlElement& item) { return sectionFromPlex(item); }),
        { expectedText<MSSection>({ { u"key"_s, u"3"_s }, { u"type"_s, u"artist"_s }, { u"title"_s, u"Music"_s },
              { u"scannedAt"_s, u"2023-11-14T22:15:00.000Z"_s } }),
            expectedText<MSSection>({ { u"refreshing"_s, u"true"_s }, { u"scannedAt"_s, u"now"_s } }) } },
};
INSTANTIATE_TEST_SUITE_P(Playlists, ReaderPage, testing::ValuesIn(playlistPages),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
