#include "TagBytes.h"

#include "tags/Id3Reader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

// Damaged copies of the generated files and every input the fuzzers saved: none may
// crash, hang or yield more than the file could hold, and each gives the same result
// whether the whole record is read or only what the result takes.
namespace {

TagReadResult readWholeRecord(const QByteArray& data)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readAudioTagsFrom(buffer, TagScope::wholeRecord);
}

void expectBounded(const QByteArray& data, const std::string& what)
{
    const TagReadResult result = tagbytes::readBytes(data);
    // Stepping over what a result does not use changes nothing in it.
    const TagReadResult whole = readWholeRecord(data);
    EXPECT_EQ(result.lyrics, whole.lyrics) << what;
    EXPECT_EQ(result.pictures, whole.pictures) << what;
    EXPECT_EQ(result.genres, whole.genres) << what;
    // Compressed ID3 lyrics may inflate, up to their fixed cap.
    const qsizetype textLimit = std::max<qsizetype>(data.size(), maxInflatedId3Lyrics);
    if (result.lyrics) {
        EXPECT_LE(result.lyrics->size(), textLimit) << what;
    }
    for (const Picture& p : result.pictures)
        EXPECT_LE(p.bytes.size(), data.size()) << what;
    EXPECT_LE(result.genres.size(), data.size() + 1) << what;
}

QList<QString> filesUnder(const QString& folder)
{
    QList<QString> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(u".json"))
            out.append(path);
    }
    out.sort();
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(TagFuzzReplay, TruncatedAndMutatedFixtures)
{
    const QList<QString> files = filesUnder(QStringLiteral(TOLVANE_TAG_FIXTURES_DIR));
    ASSERT_GE(files.size(), 20);
    QRandomGenerator random(20240611);
    for (const QString& path : files) {
        if (path.contains(u"/bare/"))
            continue;
        const QByteArray original = readAll(path);
        const std::string name = QFileInfo(path).fileName().toStdString();
        for (qsizetype cut = 0; cut < std::min<qsizetype>(original.size(), 600); cut += 7)
            expectBounded(original.first(cut), name + " cut " + std::to_string(cut));
        for (int step = 1; step <= 16; ++step)
            expectBounded(original.first(original.size() * step / 17), name + " cut");
        for (int round = 0; round < 150; ++round) {
            QByteArray data = original;
            const int edits = 1 + int(random.bounded(4));
            for (int e = 0; e < edits; ++e) {
                // Mostly near the front, where the headers and tags are.
                const qsizetype limit = random.bounded(3) == 0 ? data.size() : std::min<qsizetype>(data.size(), 4096);
                const qsizetype at = random.bounded(limit);
                switch (random.bounded(4)) {
                case 0:
                    data[at] = char(random.bounded(256));
                    break;
                case 1:
                    data.replace(at, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
                    break;
                case 2:
                    data.replace(at, 4, QByteArray("\x7F\x7F\x7F\x7F", 4));
                    break;
                default:
                    data.replace(at, 4, QByteArray(4, '\0'));
                    break;
                }
            }
            expectBounded(data, name + " round " + std::to_string(round));
        }
    }
}

TEST(TagFuzzReplay, SavedFuzzerInputs)
{
    const QString folder = QStringLiteral(TOLVANE_TAG_FUZZ_CORPUS_DIR);
    for (const QString& path : filesUnder(folder))
        expectBounded(readAll(path), path.toStdString());
}
