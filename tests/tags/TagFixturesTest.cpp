/*
 * Reads real audio files from disk and compares the results with two JSON records keyed by file
 * name. The fixture loads both records before each test, and the loops take their file names from
 * expected.json. Lyrics, genres and pictures are turned into JSON values first, so they can be
 * compared with the records directly. Those tests go through readAudioTags, while the duration
 * test uses the format parsers themselves to reach stream details and numbers.
 */
#include "TagBytes.h"

#include "tags/FlacReader.h"
#include "tags/Id3Reader.h"
#include "tags/Mp4Reader.h"

#include "support/TestTask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Files written by make_tag_fixtures.py before the tests run: ffmpeg audio with tags
// laid out by the script and by mutagen, what each was built to hold, and what
// mutagen reads back from it.
namespace {

QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(TOLVANE_TAG_FIXTURES_DIR)).filePath(name);
}

// A file that cannot be opened or parsed yields an empty object rather than a failure here; the
// callers' size and emptiness checks are what reveal it.
QJsonObject loadJson(const QString& name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonArray picturesOf(const TagReadResult& result)
{
    QJsonArray out;
    for (const Picture& p : result.pictures) {
        // A hash and a size take the place of the image bytes, which keeps mismatches readable.
        // Key names must match those in the JSON records, and the order of pictures counts in the
        // comparison.
        out.append(QJsonObject { { QStringLiteral("mime"), p.mimetype },
            { QStringLiteral("type"), static_cast<int>(p.pictureType) },
            { QStringLiteral("sha1"),
                QString::fromLatin1(QCryptographicHash::hash(p.bytes, QCryptographicHash::Sha1).toHex()) },
            { QStringLiteral("size"), p.bytes.size() } });
    }
    return out;
}

QJsonArray genresOf(const TagReadResult& result)
{
    return QJsonArray::fromStringList(result.genres);
}

// Null stands for no lyrics, so that empty lyrics remain distinguishable as an empty string.
QJsonValue lyricsOf(const TagReadResult& result)
{
    return result.lyrics ? QJsonValue(*result.lyrics) : QJsonValue(QJsonValue::Null);
}

template<typename Parser> auto parseFile(const QString& name)
{
    QFile file(fixturePath(name));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is recorded
    // and the parse still goes ahead.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    TagFile tagFile(file);
    Parser parser(tagFile);
    return parser.read();
}

} // namespace

class TagFixtures : public testing::Test
{
protected:
    void SetUp() override
    {
        expected = loadJson(QStringLiteral("expected.json"));
        oracle = loadJson(QStringLiteral("oracle.json"));
        // Without this check an empty record would let the loops below pass without testing
        // anything. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_GE(expected.size(), 20) << "fixtures missing in " << TOLVANE_TAG_FIXTURES_DIR;
    }

    QJsonObject expected;
    QJsonObject oracle;
};

TEST_F(TagFixtures, EveryFileYieldsWhatItWasBuiltToHold)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Adds the file name to failure messages, which otherwise would not show which pass of the
        // loop failed.
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject want = it.value().toObject();
        const TagReadResult result = runTask(readAudioTags(fixturePath(it.key())));
        // An entry needs its lyrics key even when there are none: a missing key reads as
        // undefined, which differs from null. Missing genres or pictures, by contrast, read as
        // empty arrays.
        EXPECT_EQ(lyricsOf(result), want[u"lyrics"]);
        EXPECT_EQ(genresOf(result), want[u"genres"].toArray());
        EXPECT_EQ(picturesOf(result), want[u"pictures"].toArray());
    }
}

TEST_F(TagFixtures, MutagenReadsTheSameLyricsGenresAndPictures)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject want = it.value().toObject();
        const QJsonObject theirs = oracle[it.key()].toObject();
        // A name absent from the oracle gives an empty object, and this ends the whole test, not
        // just the current file.
        ASSERT_FALSE(theirs.isEmpty());
        const TagReadResult result = runTask(readAudioTags(fixturePath(it.key())));
        EXPECT_EQ(lyricsOf(result), theirs[u"lyrics"]);
        // Genres are compared only for entries whose flag is true; a missing flag counts as false.
        if (want[u"oracleGenres"].toBool()) {
            EXPECT_EQ(genresOf(result), theirs[u"genres"].toArray());
        }
        // A file without pictures on either side needs this flag set, because the other branch
        // requires the oracle to have found some.
        if (want[u"oraclePictures"].toBool()) {
            EXPECT_EQ(picturesOf(result), theirs[u"pictures"].toArray());
        } else {
            // ID3 attached pictures and FLAC picture blocks are walked past, not taken.
            EXPECT_TRUE(result.pictures.isEmpty());
            EXPECT_FALSE(theirs[u"pictures"].toArray().isEmpty());
        }
    }
}

TEST_F(TagFixtures, DurationsOfTheStreams)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!it.key().endsWith(u".mp3") || it.value()[u"duration"].isNull())
            continue;
        SCOPED_TRACE(it.key().toStdString());
        const auto m = parseFile<Mp3TagParser>(it.key());
        ASSERT_TRUE(m.duration);
        // Converting to fractional seconds avoids truncation before the one-second tolerance is
        // applied.
        EXPECT_NEAR(std::chrono::duration<double>(*m.duration).count(), it.value()[u"duration"].toDouble(), 1.0);
        // Compares the two records with each other, not with the parser. Both need whole seconds,
        // since toInt returns 0 for a number with a fraction.
        EXPECT_EQ(oracle[it.key()][u"duration"].toInt(), it.value()[u"duration"].toInt());
        EXPECT_EQ(m.sampleRate, 44100);
    }
    // The constant-bit-rate file is estimated from its first frame's bit rate.
    EXPECT_EQ(parseFile<Mp3TagParser>(QStringLiteral("id3v23_cbr_no_lyrics.mp3")).bitrate, 128000);
    // The variable-bit-rate file counts the frames of its "Xing" header.
    EXPECT_EQ(parseFile<Mp3TagParser>(QStringLiteral("id3v24_vbr_xing.mp3")).bitrate, std::nullopt);

    // FLAC and MP4 headers store a length in units together with their rate, so these durations
    // are compared exactly, without the tolerance used for MP3.
    const auto flac = parseFile<FlacTagParser>(QStringLiteral("tags.flac"));
    EXPECT_EQ(flac.duration, 3s);
    EXPECT_EQ(flac.sampleRate, 44100);
    const auto m4a = parseFile<Mp4TagParser>(QStringLiteral("tags.m4a"));
    EXPECT_EQ(m4a.duration, 3s);
    EXPECT_EQ(m4a.sampleRate, 44100);
    EXPECT_EQ(m4a.trackNumber, 3);
    EXPECT_EQ(m4a.trackTotal, 12);
    EXPECT_EQ(m4a.title, QStringLiteral("晴天"));
}
