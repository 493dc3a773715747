#include "playback/CacheFileWriter.h"
#include "support/TestTask.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Closed
{
    std::optional<QString> error;
    // What the file held when closed() came.
    QByteArray onDisk;
};

std::unique_ptr<QFile> openedFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    EXPECT_TRUE(file->open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    return file;
}

} // namespace

// A writer that falls behind says so, calls back at half its high water, and
// reports the end only once every chunk is on disk in its order.
TEST(CacheFileWriter, WritesInOrderHoldsTheProducerBackAndClosesBeforeItReports)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"song.mp3"_s);
    CacheFileWriter writer(openedFile(path), 256 * 1024);
    Closed closed;
    QObject::connect(&writer, &CacheFileWriter::closed, [&](const QString& error) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        closed = { error, file.readAll() };
    });
    int drained = 0;
    QObject::connect(&writer, &CacheFileWriter::drained, [&] { ++drained; });

    // The chunks are made ahead, so that the producer outruns the disk and
    // copying them is not what the writer has to keep up with.
    QList<QByteArray> chunks;
    QByteArray expected;
    for (int i = 0; i < 24; ++i) {
        // Larger than the high water: queued until the disk has taken it.
        chunks.append(QByteArray(512 * 1024 + i, char('a' + i % 26)));
        expected += chunks.last();
    }
    int heldBack = 0;
    for (const QByteArray& chunk : std::as_const(chunks)) {
        writer.write(chunk);
        if (writer.full()) {
            ++heldBack;
            const int before = drained;
            ASSERT_TRUE(waitUntil([&] { return drained > before; }));
        }
    }
    writer.finish();
    ASSERT_TRUE(waitUntil([&] { return closed.error.has_value(); }));
    EXPECT_EQ(*closed.error, QString());
    EXPECT_EQ(closed.onDisk.size(), expected.size());
    EXPECT_TRUE(closed.onDisk == expected);
    EXPECT_GT(heldBack, 0) << "12 MiB went through a 256 KiB window without waiting";
}

// A write the file system refuses shows at once and in closed(); a cancel
// still reports, and nothing queued after it reaches the file.
TEST(CacheFileWriter, ReportsAFailedWriteAndACancelEndsWithoutTheQueuedBytes)
{
    {
        CacheFileWriter writer(openedFile(u"/dev/full"_s));
        std::optional<QString> error;
        QObject::connect(&writer, &CacheFileWriter::closed, [&](const QString& e) { error = e; });
        writer.write(QByteArray(1024 * 1024, 'x'));
        ASSERT_TRUE(waitUntil([&] { return writer.failed(); }));
        writer.write(QByteArray(16, 'y'));
        writer.finish();
        ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
        EXPECT_FALSE(error->isEmpty());
    }
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cut.mp3"_s);
        CacheFileWriter writer(openedFile(path), 1 << 30);
        std::optional<QString> error;
        QObject::connect(&writer, &CacheFileWriter::closed, [&](const QString& e) { error = e; });
        for (int i = 0; i < 8; ++i)
            writer.write(QByteArray(1024 * 1024, 'z'));
        writer.cancel();
        writer.write(QByteArray(16, 'w'));
        ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains('w'));
    }
}
