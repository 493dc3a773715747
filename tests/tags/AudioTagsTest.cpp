/*
 * Checks the tag readers from the outside: readBytes() on byte strings built in memory and
 * readAudioTags() as a task on real paths. The cases cover how the format is chosen, what an input
 * without tags gives, and what becomes of the file handle and of open errors.
 */
#include "TagBytes.h"

#include "support/TestTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tagbytes;

namespace {

bool isEmptyResult(const TagReadResult& r)
{
    return !r.lyrics && r.pictures.isEmpty() && r.genres.isEmpty();
}

// Looks through the links under /proc/self/fd for one that leads to the file, so it sees a handle
// held anywhere in this process.
bool isOpen(const QString& path)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == QFileInfo(path).canonicalFilePath())
            return true;
    }
    return false;
}

} // namespace

TEST(AudioTags, FilesWithoutAReaderGiveTheEmptyResult)
{
    const QByteArray wav = QByteArray("RIFF") + le32(36) + "WAVEfmt " + le32(16) + QByteArray(16, '\1');
    // Too few bytes for a signature, a bare signature and audio without a tag must all pass
    // without an exception or a field.
    for (const QByteArray& data : { QByteArray(), QByteArray("ID"), QByteArray("ID3"), wav,
             mpegHeader(9) + QByteArray(1000, '\x55'), QByteArray("OggS"), QByteArray("fLaC") })
        EXPECT_TRUE(isEmptyResult(readBytes(data))) << data.toHex().constData();
}

TEST(AudioTags, SignatureDecidesTheReader)
{
    // "fLaC" first wins over "ftyp" at offset 4.
    QByteArray flacFile = "fLaC" + flacBlock(4, commentList({ "LYRICS=flac", "GENRE=G" }), true);
    // Overwrites the first block's four header bytes, so that offset 4 holds the MP4 mark while
    // the FLAC mark stays in front.
    flacFile.replace(4, 4, "ftyp");
    QBuffer buffer(&flacFile);
    buffer.open(QIODevice::ReadOnly);
    TagFile both(buffer);
    EXPECT_TRUE(isFlacFile(both));
    EXPECT_TRUE(isMp4File(both));
    // Read as FLAC, whose first block header is now nonsense: nothing, and no failure.
    EXPECT_TRUE(isEmptyResult(readBytes(flacFile)));

    const QByteArray good = "fLaC" + flacBlock(4, commentList({ "LYRICS=flac", "GENRE=G" }), true);
    const auto result = readBytes(good);
    EXPECT_EQ(result.lyrics, QStringLiteral("flac"));
    EXPECT_EQ(result.genres, QList<QString> { QStringLiteral("G") });

    const auto mp3 = readBytes(
        id3Tag(3, id3Frame(3, "USLT", usltBody(3, "\0"_qba, "mp3")) + id3Frame(3, "TCON", latin1Text("(17)"))));
    EXPECT_EQ(mp3.lyrics, QStringLiteral("mp3"));
    EXPECT_EQ(mp3.genres, QList<QString> { QStringLiteral("Rock") });

    // An empty text atom gives lyrics that are present but empty, which differs from a file
    // without lyrics.
    const auto mp4 = readBytes(ilstFile(atom(copyrightSign + "lyr", dataAtom(1, ""))));
    EXPECT_EQ(mp4.lyrics, QString());
    EXPECT_TRUE(mp4.lyrics.has_value());
    EXPECT_TRUE(mp4.pictures.isEmpty());
    EXPECT_TRUE(mp4.genres.isEmpty());

    // The lyrics frame is well formed, but a tag of version 1 is not walked for frames.
    const auto version1 = readBytes(id3Tag(1, id3Frame(3, "USLT", usltBody(3, "\0"_qba, "x"))));
    EXPECT_TRUE(isEmptyResult(version1));
}

TEST(AudioTags, ReadsFromDiskAndClosesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.flac"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("fLaC" + flacBlock(4, commentList({ "LYRICS=[00:01.000]disk" }), true));
    file.close();

    QFile held(path);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_TRUE(isOpen(path)); // the check itself sees an open file
    held.close();
    // The task has to release its handle by the time it finishes; two reads in a row must leave
    // none behind.
    const TagReadResult result = runTask(readAudioTags(path));
    EXPECT_EQ(result.lyrics, QStringLiteral("[00:01.000]disk"));
    const TagReadResult again = runTask(readAudioTags(path));
    EXPECT_EQ(again.lyrics, result.lyrics);
    EXPECT_FALSE(isOpen(path));
}

TEST(AudioTags, AFileThatCannotBeOpenedIsTheOneError)
{
    QTemporaryDir dir;
    EXPECT_THROW(runTask(readAudioTags(dir.filePath(QStringLiteral("missing.mp3")))), TagFileOpenError);
    // A folder opens on some systems but reads nothing; it never throws another error.
    try {
        // Either outcome is accepted, the empty result or the open error; another exception fails
        // the test.
        EXPECT_TRUE(isEmptyResult(runTask(readAudioTags(dir.path()))));
    } catch (const TagFileOpenError&) {
    }
}
