#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Writes one cache file on a thread of its own, in the order the chunks came,
// so that the thread serving the proxy's sockets never waits on the disk.
//
// The caller queues chunks while full() is false and goes on after drained().
// finish() writes what is queued and closes the file; cancel() drops what is
// queued and closes it. Either ends with closed() on the thread that made the
// writer, once the file is closed.
class CacheFileWriter : public QObject
{
    Q_OBJECT
public:
    // The high water leaves room for the disk's pauses (the kernel holding
    // writers back while it flushes) without holding the engine back; a disk
    // that stays slower than the network still slows the download.
    explicit CacheFileWriter(std::unique_ptr<QFile> file, qint64 highWater = 16 * 1024 * 1024);
    // Drops what is still queued and waits for the thread.
    ~CacheFileWriter() override;

    void write(QByteArray chunk);
    // Queued bytes reached the high water; drained() follows at half of it.
    bool full();
    // A write failed; what follows is dropped and closed() reports it.
    bool failed() const { return m_failed.load(); }
    void finish();
    void cancel();

Q_SIGNALS:
    void drained();
    // Empty when every byte was written and the file closed cleanly.
    void closed(const QString& error);

private:
    void run();

    std::unique_ptr<QFile> m_file;
    const qint64 m_highWater;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_chunks;
    qint64 m_queued = 0;
    bool m_waitingForRoom = false;
    bool m_ending = false;
    bool m_cancelled = false;
    std::atomic<bool> m_failed { false };
    // Last: the thread starts once everything it reads is in place.
    std::thread m_thread;
};
