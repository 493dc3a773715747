/*
 * Holds the JSON tape and the page readers built around it to what QJsonDocument gives for the
 * same bytes. For the tape, both readings are written out as strings and compared, over fixed
 * texts, seeded random documents and every cut of a recorded page. For whole pages, the songs are
 * compared field by field with those that the item readers make from QJsonDocument. The tape may
 * refuse a text that QJsonDocument takes, but it may not read one differently; a page reader still
 * has to answer for such a refused text.
 */
#include "EntityDescriptions.h"

#include "model/EntityReaders.h"
#include "model/JsonTape.h"
#include "model/SongReaders.h"

#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A value of the tape written out the way QJsonDocument would give it, so that
// both readings of one text compare as texts.
std::string describeTape(const JsonTape::Value& value);
std::string describeQt(const QJsonValue& value);

// Seventeen significant digits tell any two different doubles apart. The sign bit is added because
// 0 and -0 compare equal as numbers: -0.0 is written as "-0(neg)". The longest %.17g output is 24
// characters, so 64 bytes leave ample room for the suffix.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g%s", value, std::signbit(value) ? "(neg)" : "");
    return text;
}

// Recursive, and bound to describeQt character for character: a change to the punctuation of one
// has to be made in the other. Key order matters for characters beyond U+FFFF: U+1F600 starts with
// the unit D83D, which sorts before FFFF, although its code point comes after it.
std::string describeTape(const JsonTape::Value& value)
{
    switch (value.kind()) {
    case JsonTape::Kind::absent:
        return "absent";
    case JsonTape::Kind::null:
        return "null";
    case JsonTape::Kind::boolean:
        return value.toBool() ? "true" : "false";
    case JsonTape::Kind::number:
        return number(value.toDouble());
    case JsonTape::Kind::string:
        // The tape offers two ways to get a text, and both are written out, so a fault in either
        // one breaks the comparison.
        return "\"" + value.toString().toStdString() + "\" shared \"" + value.sharedString().toStdString() + "\"";
    case JsonTape::Kind::array: {
        std::string out = "[";
        for (const JsonTape::Value element : value.toArray())
            out += describeTape(element) + ",";
        return out + "]";
    }
    case JsonTape::Kind::object: {
        // Members by key as QJsonObject keeps them: sorted, the last of repeated keys.
        QStringList keys;
        // forEach reports repeated keys too, so each name is taken once here and its value is
        // fetched below by key. That puts the lookup under test as well: for a:1, b:2, a:[3] the
        // keys are a and b, and a must read as [3].
        value.toObject().forEach([&](QByteArrayView name, const JsonTape::Value&) {
            const QString key = QString::fromUtf8(name);
            if (!keys.contains(key))
                keys.append(key);
        });
        // QJsonObject orders its keys by code point, not by UTF-16 unit.
        std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
        std::string out = "{";
        for (const QString& key : keys)
            out += key.toStdString() + ":" + describeTape(value.toObject().value(key)) + ",";
        return out + "}";
    }
    }
    return "?";
}

std::string describeQt(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return "absent";
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Double:
        return number(value.toDouble());
    case QJsonValue::String:
        // QJsonValue has a single form of the text, written twice to match the two that
        // describeTape prints.
        return "\"" + value.toString().toStdString() + "\" shared \"" + value.toString().toStdString() + "\"";
    case QJsonValue::Array: {
        std::string out = "[";
        for (const QJsonValue element : value.toArray())
            out += describeQt(element) + ",";
        return out + "]";
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        std::string out = "{";
        // QJsonObject has already sorted its keys and dropped the repeats, so a plain walk is
        // enough.
        for (auto it = object.begin(); it != object.end(); ++it)
            out += it.key().toStdString() + ":" + describeQt(it.value()) + ",";
        return out + "}";
    }
    }
    return "?";
}

// A text that Qt refuses gives "rejected". describeTape does not produce that word, so a refused
// text cannot match a tape reading by chance.
std::string qtReading(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return "rejected";
    return document.isArray() ? describeQt(document.array()) : describeQt(document.object());
}

struct TextCase
{
    // Becomes part of the test's name, so it must be unique in its suite and made of letters,
    // digits or underscores.
    const char* name;
    QByteArray text;
    bool readInPlace; // false: left to QJsonDocument
};

// GoogleTest finds this through the argument's namespace and prints the name in its messages;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class TapeText : public testing::TestWithParam<TextCase>
{
};

// What the tape accepts it reads exactly as QJsonDocument; everything else it
// refuses, so that the caller falls back to QJsonDocument.
TEST_P(TapeText, ReadsWhatItAcceptsAsQJsonDocumentDoes)
{
    JsonTape tape;
    const bool accepted = tape.parse(GetParam().text);
    // A wrong answer here does not end the test, so an unexpectedly accepted text is still
    // compared with Qt's reading.
    EXPECT_EQ(accepted, GetParam().readInPlace);
    if (accepted) {
        EXPECT_EQ(describeTape(tape.root()), qtReading(GetParam().text));
    }
}

// Gives well-formed arrays inside each other: a depth of 2 is "[[]]". The suite uses 64, the
// deepest that is accepted, and 65.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// False does not mean that the text is bad JSON: an escaped key and 65 levels are well formed and
// merely left to QJsonDocument. Numbers that leave the range of a double, 1e400 and 1e-400, are
// refused too. LongPlainText puts an escape after 200 plain characters, so that a long run is
// followed by decoding. NulByte passes its length, 4, because the literal would otherwise end at
// the zero byte.
INSTANTIATE_TEST_SUITE_P(Texts, TapeText,
    testing::Values(TextCase { "Escapes", R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u6674", "x\u0000y"])", true },
        TextCase { "SurrogatePair", R"(["\ud83d\ude00 smile", "\uD83D\uDE00"])", true },
        TextCase { "Utf8Text", "[\"\xe6\x99\xb4\xe5\xa4\xa9 \xf0\x9f\x98\x80 \xc3\xa9\xef\xbf\xbf\"]", true },
        TextCase { "LongPlainText", "[\"" + QByteArray(200, 'x') + "\\n" + QByteArray(13, 'y') + "\"]", true },
        TextCase { "Numbers", "[0, -0, 7, -12, 1.5, -0.25, 1e2, 1E+2, 2.5e-3, -1.25E-3]", true },
        TextCase { "LargeNumbers",
            "[123456789012345678, 1234567890123456789, 9007199254740993, 12345678901234567890123]", true },
        TextCase { "Literals", R"({"t": true, "f": false, "n": null})", true },
        TextCase { "Whitespace", " \r\n\t{ \"a\" : [ 1 , { } , [ ] ] }\n ", true },
        TextCase { "RepeatedKeysKeepTheLast", R"({"a": 1, "b": 2, "a": "two", "a": [3]})", true },
        TextCase { "NonAsciiKey", "{\"\xe5\x90\x8d\": 1, \"Name\": 2}", true },
        TextCase { "DeepButAllowed", nested(64), true }, TextCase { "TooDeep", nested(65), false },
        TextCase { "LoneHighSurrogate", R"(["\ud800"])", false },
        TextCase { "LoneLowSurrogate", R"(["\udc00x"])", false },
        TextCase { "HighSurrogateThenText", R"(["\ud83dabc"])", false },
        TextCase { "UnknownEscape", R"(["\x"])", false }, TextCase { "ShortUnicodeEscape", R"(["\u12"])", false },
        TextCase { "ControlCharacter", "[\"a\x01\"]", false }, TextCase { "InvalidUtf8", "[\"a\xff\"]", false },
        TextCase { "OverlongUtf8", "[\"\xc0\xaf\"]", false },
        TextCase { "EncodedSurrogate", "[\"\xed\xa0\x80\"]", false },
        TextCase { "PastLastCodePoint", "[\"\xf4\x90\x80\x80\"]", false },
        TextCase { "TruncatedUtf8", "[\"\xe6\x99\"]", false }, TextCase { "LeadingZero", "[01]", false },
        TextCase { "BareFraction", "[1.]", false }, TextCase { "LeadingPoint", "[.5]", false },
        TextCase { "PlusSign", "[+1]", false }, TextCase { "LoneMinus", "[-]", false },
        TextCase { "EmptyExponent", "[1e]", false }, TextCase { "HugeExponent", "[1e400]", false },
        TextCase { "TinyExponent", "[1e-400]", false }, TextCase { "ByteOrderMark", "\xef\xbb\xbf[1]", false },
        TextCase { "NegativeZeros", "[-0.0, -0e5, -0.000e-3, 0.0]", true },
        TextCase { "ByteOrderMarkStartingAText", "[\"\xef\xbb\xbfx\"]", false },
        TextCase { "ByteOrderMarkStartingAKey", "{\"\xef\xbb\xbfk\": 1}", false },
        TextCase { "ByteOrderMarkInsideAText", "[\"x\xef\xbb\xbf\", \"\\ufeffx\"]", true },
        TextCase { "TrailingGarbage", "[1] x", false }, TextCase { "TrailingComma", "[1,]", false },
        TextCase { "TrailingCommaInObject", R"({"a":1,})", false }, TextCase { "MissingColon", R"({"a" 1})", false },
        TextCase { "UnquotedKey", "{a:1}", false }, TextCase { "EscapedKey", R"({"\u0061":1})", false },
        TextCase { "ScalarAtTop", "1", false }, TextCase { "TextAtTop", "\"s\"", false },
        TextCase { "Empty", "", false }, TextCase { "OnlySpace", "  ", false },
        TextCase { "BadLiteral", "[nul]", false }, TextCase { "UnclosedText", "[\"abc", false },
        TextCase { "NulByte", QByteArray("[1]\0", 4), false }),
    [](const auto& info) { return std::string(info.param.name); });

// Documents drawn at random from awkward pieces: what the tape accepts must
// read exactly as QJsonDocument reads it, number signs and key lookups included.
class RandomDocument
{
public:
    // The seed alone decides the document, so the seed in a failure message is enough to build it
    // again. Adding, removing or moving a draw changes the documents of the existing seeds.
    explicit RandomDocument(quint32 seed)
        : m_random(seed)
    {
    }

    // The top is always a container, since the tape refuses a bare value there.
    QByteArray document()
    {
        QByteArray out;
        space(out);
        container(out, 0);
        space(out);
        return out;
    }

private:
    // Gives 0 to count - 1.
    int pick(int count) { return int(m_random.bounded(count)); }

    void space(QByteArray& out)
    {
        // The empty text is listed twice, so a third of the draws add no space. The 6 below has to
        // follow the length of this list.
        static const char* const spaces[] = { "", "", " ", "\n", "\t ", "\r\n" };
        out += spaces[pick(6)];
    }

    // Half of the numbers come from a list of edge cases around the limits of doubles and 64-bit
    // integers; the others are put together digit by digit.
    void number(QByteArray& out)
    {
        static const char* const fixed[] = { "0", "-0", "-0.0", "-0e5", "0.0", "-0.000e-3", "1e-320", "-1e-320",
            "4.9e-324", "2.2250738585072014e-308", "1.7976931348623157e308", "123456789012345678",
            "1234567890123456789", "-9223372036854775808", "9223372036854775807", "9223372036854775808",
            "18446744073709551616", "9007199254740993", "0.1", "1E2", "1e+2", "-1.5e-7", "100000000000000000000000" };
        if (pick(2) == 0) {
            out += fixed[pick(int(std::size(fixed)))];
            return;
        }
        if (pick(3) == 0)
            out += '-';
        // Up to 24 digits, which is more than a 64-bit integer can hold.
        const int digits = 1 + pick(24);
        // The first digit is 1 to 9, because JSON allows no leading zero.
        out += char('1' + pick(9));
        for (int i = 1; i < digits; ++i)
            out += char('0' + pick(10));
        if (pick(2) == 0) {
            out += '.';
            for (int i = 0, n = 1 + pick(20); i < n; ++i)
                out += char('0' + pick(10));
        }
        // The exponent runs from -330 to 329 and so passes the range of a double at both ends.
        if (pick(2) == 0)
            out += "e" + QByteArray::number(pick(660) - 330);
    }

    void text(QByteArray& out, bool key)
    {
        // The order matters: the first four pieces are the plain ones, and keys draw mostly from
        // them. Every piece is complete in itself, such as a whole surrogate pair or UTF-8
        // sequence, so joining them cannot produce a broken text.
        static const char* const pieces[] = { "a", "Z", "09", " ", "\xef\xbb\xbf", "\\ufeff", "\xef\xbf\xbf",
            "\xef\xbf\xbe", "\xc3\xa9", "\xe6\x99\xb4", "\xf0\x9f\x98\x80", "\x7f", "\xc2\xa0", "\\n", "\\u0000",
            "\\u00e9", "\\ud83d\\ude00", "\\/", "\\\"", "\\\\", "\\uFFFF", "\\u200b", "\xe2\x80\xa8" };
        // Keys are mostly plain, as the tape takes only those.
        const int count = key ? 4 : int(std::size(pieces));
        out += '"';
        // The number of pieces, 0 to 4, is drawn once, before the loop. A key takes a piece from
        // the whole list one time in four and a plain one otherwise; with so few plain pieces,
        // repeated and empty keys turn up as well.
        for (int i = 0, n = pick(5); i < n; ++i)
            out += pieces[key && pick(4) == 0 ? pick(int(std::size(pieces))) : pick(count)];
        out += '"';
    }

    void value(QByteArray& out, int depth)
    {
        // Draws of 5 and 6 open a container, and from depth 4 on they cannot occur. This ends the
        // recursion: the outermost container has depth 0 and the innermost 4, so there are at most
        // five levels.
        switch (pick(depth < 4 ? 7 : 5)) {
        case 0:
            number(out);
            break;
        case 1:
        case 2:
            text(out, false);
            break;
        case 3:
            // A third of these are null; the rest are split evenly between true and false.
            out += pick(3) == 0 ? "null" : pick(2) ? "true" : "false";
            break;
        case 4:
            number(out);
            break;
        default:
            container(out, depth + 1);
            break;
        }
    }

    // Writes 0 to 4 members and puts a comma only in front of the second and later ones, so the
    // structure is well formed. When the tape refuses a document, the cause lies in a text, a key
    // or a number.
    void container(QByteArray& out, int depth)
    {
        const bool object = pick(2) == 0;
        out += object ? '{' : '[';
        for (int i = 0, n = pick(5); i < n; ++i) {
            if (i > 0)
                out += ',';
            space(out);
            if (object) {
                text(out, true);
                space(out);
                out += ':';
                space(out);
            }
            value(out, depth);
            space(out);
        }
        out += object ? '}' : ']';
    }

    QRandomGenerator m_random;
};

TEST(TapeText, ReadsRandomDocumentsAsQJsonDocumentDoes)
{
    int accepted = 0;
    for (quint32 seed = 1; seed <= 20000; ++seed) {
        const QByteArray text = RandomDocument(seed).document();
        JsonTape tape;
        if (!tape.parse(text))
            continue;
        ++accepted;
        const std::string qt = qtReading(text);
        // Accepting what Qt rejects is a failure of its own. Assertions are used so that the run
        // stops at the first bad seed instead of printing thousands.
        ASSERT_NE(qt, "rejected") << "seed " << seed << ": " << text.constData();
        ASSERT_EQ(describeTape(tape.root()), qt) << "seed " << seed << ": " << text.constData();
    }
    // The pieces are awkward, not hopeless: most documents are read in place.
    EXPECT_GT(accepted, 10000);
}

TEST(TapeText, RefusesEveryCutOfADocumentWithoutFailingOtherwise)
{
    const QByteArray text = testenv::readFixture(u"emby/entity-songs.json"_s);
    // One tape serves all the cuts, so a parse must not be affected by what an earlier one left
    // behind.
    JsonTape tape;
    // The whole text has to be accepted first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(tape.parse(text));
    for (qsizetype length = 0; length < text.size(); ++length) {
        const QByteArray cut = text.left(length);
        // Only trailing white space may be cut off a complete document.
        const bool complete = !cut.trimmed().isEmpty() && text.mid(length).trimmed().isEmpty();
        // If the text ends in a bracket and a newline, losing the newline is accepted and losing
        // the bracket is not.
        EXPECT_EQ(tape.parse(cut), complete) << "cut at " << length;
    }
}

// The page readers against the item readers over QJsonDocument: the same songs
// in the same order, for recorded answers and for pages made to be awkward.
struct PageCase
{
    const char* name;
    QByteArray page;
};

void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Song equality looks only at class and id, so comparing the lists directly would pass with wrong
// titles or dates. The descriptions bring the other fields in and make a difference readable.
std::vector<std::string> described(const QList<Song>& songs, const ReadWindow& window)
{
    std::vector<std::string> texts;
    for (const Song& song : songs)
        texts.push_back(fieldsText(describe(song, window)));
    return texts;
}

// Opens one second before now and closes 60 seconds after that. It has to be made before the songs
// are read, so that a time which a reader takes from the clock falls inside it.
ReadWindow openWindow()
{
    ReadWindow window;
    window.from = QDateTime::currentDateTime().addSecs(-1);
    window.to = window.from.addSecs(60);
    return window;
}

class EmbyPage : public testing::TestWithParam<PageCase>
{
};

TEST_P(EmbyPage, ReadsAsTheItemReaderDoes)
{
    const ReadWindow window = openWindow();
    // The same bytes are read under both values of the flag, and the item reader gets the same
    // value each time.
    for (const bool isEmby : { true, false }) {
        const std::optional<EmbySongPage> page = songsFromEmbyPage(GetParam().page, u"sec"_s, u"srv"_s, isEmby);
        ASSERT_TRUE(page);
        const QJsonObject answer = QJsonDocument::fromJson(GetParam().page).object();
        // Built with readEach, so an item that the item reader refuses has to be missing from the
        // page as well, and the order has to match.
        const QList<Song> expected = readEach(answer.value(u"Items").toArray(),
            [&](const QJsonObject& item) { return songFromEmbyItem(item, u"sec"_s, u"srv"_s, isEmby); });
        EXPECT_EQ(described(page->items, window), described(expected, window));
        const QJsonValue total = answer.value(u"TotalRecordCount");
        // A total that is present but not whole counts as 0, because toInt() falls back to it: 1.5
        // gives 0. A missing total or one of another type gives nullopt.
        EXPECT_EQ(page->total, total.isDouble() ? std::optional<int>(total.toInt()) : std::nullopt);
    }
}

class NavidromePage : public testing::TestWithParam<PageCase>
{
};

TEST_P(NavidromePage, ReadsAsTheItemReaderDoes)
{
    const ReadWindow window = openWindow();
    const std::optional<QList<Song>> page = songsFromNavidromePage(GetParam().page, u"srv"_s);
    ASSERT_TRUE(page);
    // Here the list itself is the top of the document, and there is no total to compare.
    const QList<Song> expected = readEach(QJsonDocument::fromJson(GetParam().page).array(),
        [&](const QJsonObject& item) { return songFromNavidrome(item, u"srv"_s); });
    EXPECT_EQ(described(*page, window), described(expected, window));
}

QByteArray fixture(const char* name)
{
    return testenv::readFixture(QString::fromLatin1(name));
}

// Items whose values are escaped, repeated, null, of the wrong kind or shared
// between neighbours; one item per fault so that a skip shows which one.
const QByteArray awkwardEmbyPage = R"({"TotalRecordCount": 1234, "Items": [
  {"Id": "a\u0031", "Name": "\u6674\u5929 \ud83d\ude00 \"q\"", "Album": "\u53f6\u60e0\u7f8e", "AlbumId": "al",
   "UserData": {"PlayCount": 0, "Played": true, "IsFavorite": true, "LastPlayedDate": "2024-04-01T12:00:00+02:00"},
   "ArtistItems": [{"Name": "A", "Id": 7}, {"Name": null, "Id": true}, {"Id": 1.5}],
   "AlbumArtists": [{"Name": "A", "Id": "7"}],
   "MediaSources": [{"Id": "m", "Size": 1e3, "Bitrate": -1001, "Container": "fl\u0061c", "Path": "C:\\m\\a.flac",
     "MediaStreams": [7, {"Type": "Subtitle", "Codec": "lrc", "Index": 3},
       {"Type": "Subtitle", "Title": "Lyrics", "Extradata": "[00:01.00]\u6545\u4e8b"},
       {"Type": "Subtitle", "Codec": "lrc", "Index": 5}]}],
   "DateCreated": "2024-03-05 07:08", "RunTimeTicks": 0, "Type": "Audio", "PlaylistItemId": "p1"},
  {"Id": "b", "Id": "b2", "Name": "Track 2", "Album": "\u53f6\u60e0\u7f8e", "UserData": {}, "MediaSources": [],
   "ArtistItems": [{"Name": "A", "Id": "7"}], "AlbumPrimaryImageTag": "t", "ProductionYear": null},
  {"Id": "c", "UserData": {}, "MediaSources": {}},
  {"Id": "d", "UserData": {}, "MediaSources": [1]},
  {"Id": "e", "UserData": {}, "MediaSources": [], "IndexNumber": 1.5},
  {"Id": "f", "UserData": {}, "MediaSources": [], "Name": 5},
  {"Id": "g", "UserData": {}, "MediaSources": [], "ArtistItems": [{"Name": ["x"]}]},
  {"Id": "h", "UserData": {}, "MediaSources": [], "ArtistItems": [1]},
  {"Id": "i", "UserData": {"IsFavorite": "yes"}, "MediaSources": []},
  {"Id": "j", "UserData": {}, "MediaSources": [], "DateCreated": 17},
  "not an item",
  {"Id": "k", "MediaSources": []},
  {"Id": "l", "UserData": {}, "MediaSources": [], "RunTimeTicks": 2000000001, "ParentIndexNumber": -3}
]})";

// A page without Items, or with an object in their place, still counts as a page and gives no
// songs. In the awkward page the item with two Ids has to take the last, b2, as QJsonObject does.
INSTANTIATE_TEST_SUITE_P(Pages, EmbyPage,
    testing::Values(PageCase { "EmbySongs", fixture("emby/entity-songs.json") },
        PageCase { "EmbySongsPage", fixture("emby/songs-page1.json") },
        PageCase { "EmbyMalformedSongs", fixture("emby/songs-malformed.json") },
        PageCase { "EmbyPlaylistSongs", fixture("emby/playlist-songs-page1.json") },
        PageCase { "JellyfinSongs", fixture("jellyfin/entity-songs.json") },
        PageCase { "JellyfinAlbumSongs", fixture("jellyfin/album-songs.json") },
        PageCase { "AwkwardItems", awkwardEmbyPage },
        // Forms left to QJsonDocument still give the same songs.
        PageCase { "ByteOrderMark", "\xef\xbb\xbf" + awkwardEmbyPage },
        PageCase {
            "LoneSurrogate", R"({"Items": [{"Id": "\ud800", "Name": "x", "UserData": {}, "MediaSources": []}]})" },
        PageCase { "NoItems", R"({"TotalRecordCount": 1.5})" }, PageCase { "ItemsNotAList", R"({"Items": {}})" }),
    [](const auto& info) { return std::string(info.param.name); });

// No outcomes are noted, because songFromNavidrome decides which items are read. The first repeats
// its title, so "Again" with its accent wins. Its duration is a number in text form, while item 11
// has a word there. Item 9 lacks hasCoverArt, 12 and 13 have null in starred and title, and the
// last one has numbers too large for an int.
const QByteArray awkwardNavidromePage = R"([
  {"id": "7", "mediaFileId": "f\u0031", "title": "\u4e03\u91cc\u9999 10", "album": "A", "albumId": "al",
   "artist": "\u5468", "artistId": "ar", "albumArtist": "\u5468", "albumArtistId": "ar", "size": 12,
   "bitRate": 320, "duration": "215.9", "starred": true, "starredAt": "2024-03-05T07:08:09.123456Z",
   "hasCoverArt": true, "discNumber": 2, "discSubtitle": "One", "trackNumber": 3, "year": 2004,
   "rgTrackGain": "-6.5", "rgAlbumGain": "x", "rgTrackPeak": 0.98, "lyrics": "", "createdAt": "2024-01-02T03:04:05Z",
   "playDate": "bad date", "title": "Again \u00e9"},
  {"id": "8", "title": "B", "album": "A", "albumId": "al", "artist": "\u5468", "size": 1, "bitRate": 1,
   "duration": 1, "starred": false, "hasCoverArt": false, "lyrics": "[{\"lang\":\"x\",\"line\":[{\"start\":1500,\"value\":\"first\"}]}]"},
  {"id": "9", "title": "C", "album": "A", "albumId": "al", "size": 1, "bitRate": 1, "duration": 1,
   "starred": false},
  {"id": "10", "title": "D", "album": "A", "albumId": "al", "size": 1.5, "bitRate": 1, "duration": 1,
   "starred": false, "hasCoverArt": false},
  {"id": "11", "title": "E", "album": "A", "albumId": "al", "size": 1, "bitRate": 1, "duration": "long",
   "starred": false, "hasCoverArt": false},
  {"id": "12", "title": "F", "album": "A", "albumId": "al", "size": 1, "bitRate": 1, "duration": 1,
   "starred": null, "hasCoverArt": false},
  {"id": "13", "title": null, "album": "A", "albumId": "al", "size": 1, "bitRate": 1, "duration": 1,
   "starred": false, "hasCoverArt": false},
  {"id": "14", "title": "G", "album": "A", "albumId": "al", "size": 1, "bitRate": 1, "duration": 1,
   "starred": false, "hasCoverArt": false, "artist": 5},
  [],
  {"id": "15", "title": "H", "album": "A", "albumId": "al", "size": 1, "bitRate": 1, "duration": 1e300,
   "starred": false, "hasCoverArt": false, "year": 99999999999}
])";

// The raw control byte makes the tape refuse the text, yet the page must still be answered. An
// empty list has to give a list without songs, not an empty optional.
INSTANTIATE_TEST_SUITE_P(Pages, NavidromePage,
    testing::Values(PageCase { "NavidromeSongs", fixture("navidrome/entity-songs.json") },
        PageCase { "NavidromeSongsPage", fixture("navidrome/songs-page1.json") },
        PageCase { "NavidromePlaylistTracks", fixture("navidrome/playlist-tracks.json") },
        PageCase { "AwkwardItems", awkwardNavidromePage },
        PageCase { "ControlCharacter", "[{\"id\": \"a\x01\", \"title\": \"t\"}]" }, PageCase { "Empty", "[]" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageReaders, AnswerNothingForATextThatIsNotAPage)
{
    // None of these is a JSON document, so neither reader has anything to fall back on; the last
    // is a byte order mark with nothing after it.
    for (const QByteArray& text : { QByteArray(), QByteArray("<html>"), QByteArray("{\"Items\": [}"),
             QByteArray("[1] x"), QByteArray("\xef\xbb\xbf") }) {
        EXPECT_FALSE(songsFromEmbyPage(text, u"sec"_s, u"srv"_s)) << text.constData();
        EXPECT_FALSE(songsFromNavidromePage(text, u"srv"_s)) << text.constData();
    }
    // Each kind's page has its own shape at the top.
    EXPECT_FALSE(songsFromEmbyPage("[]", u"sec"_s, u"srv"_s));
    EXPECT_FALSE(songsFromNavidromePage("{}", u"srv"_s));
    // The tape refuses a leading byte order mark, so these two check that the shape at the top is
    // also tested for text it does not take.
    EXPECT_FALSE(songsFromEmbyPage("\xef\xbb\xbf[]", u"sec"_s, u"srv"_s));
    EXPECT_FALSE(songsFromNavidromePage("\xef\xbb\xbf{}", u"srv"_s));
}

TEST(PageReaders, ShareRepeatedTextsBetweenSongs)
{
    const std::optional<QList<Song>> songs = songsFromNavidromePage(fixture("navidrome/songs-page1.json"), u"srv"_s);
    ASSERT_TRUE(songs);
    // With a single song the loop would only compare it with itself.
    ASSERT_GE(songs->size(), 2);
    // Equal values, one string: a page of one album holds its name once.
    for (const Song& song : *songs) {
        // The addresses are compared, not the characters. Two equal strings built separately would
        // have different data pointers; only copies that share one buffer pass.
        if (song.album == songs->first().album) {
            EXPECT_EQ(song.album.constData(), songs->first().album.constData());
        }
    }
}

} // namespace
