/*
 * Takes byte chunks from the caller and writes them to one file on a worker thread. Both sides
 * share the queue, its byte count and the flags under m_mutex; m_wake rouses the worker, and
 * drained() and closed() report back.
 */
#include "playback/CacheFileWriter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

CacheFileWriter::CacheFileWriter(std::unique_ptr<QFile> file, qint64 highWater)
    : m_file(std::move(file))
    , m_highWater(std::max<qint64>(highWater, 1))
    , m_thread([this] { run(); })
{
}

CacheFileWriter::~CacheFileWriter()
{
    // Without the cancel, a worker with an empty queue would sleep on and the join would never
    // return.
    cancel();
    m_thread.join();
}

void CacheFileWriter::write(QByteArray chunk)
{
    if (chunk.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_ending)
            return;
        m_queued += chunk.size();
        m_chunks.push_back(std::move(chunk));
    }
    m_wake.notify_one();
}

// A true answer also signs the caller up for drained(), under the same lock as the check, so the
// worker cannot pass the mark unnoticed in between.
bool CacheFileWriter::full()
{
    std::lock_guard lock(m_mutex);
    if (m_queued < m_highWater)
        return false;
    m_waitingForRoom = true;
    return true;
}

void CacheFileWriter::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
}

void CacheFileWriter::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        m_cancelled = true;
        m_chunks.clear();
        m_queued = 0;
    }
    m_wake.notify_one();
}

void CacheFileWriter::run()
{
    QString error;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return !m_chunks.empty() || m_ending; });
        // After finish() the loop still works off the queue, since only an empty queue or a cancel
        // ends it.
        if (m_chunks.empty() || m_cancelled)
            break;
        const QByteArray chunk = std::move(m_chunks.front());
        m_chunks.pop_front();
        // The disk write runs unlocked so that write() and full() do not wait for it.
        lock.unlock();
        if (error.isEmpty() && m_file->write(chunk) != chunk.size()) {
            error = m_file->errorString();
            if (error.isEmpty())
                error = u"short write"_s;
            m_failed = true;
        }
        lock.lock();
        m_queued -= chunk.size();
        if (m_waitingForRoom && m_queued <= m_highWater / 2) {
            m_waitingForRoom = false;
            // A directly connected slot may call write() or full(), which take this non-recursive
            // mutex.
            lock.unlock();
            Q_EMIT drained();
            lock.lock();
        }
    }
    lock.unlock();
    if (!m_file->flush() && error.isEmpty())
        error = m_file->errorString();
    m_file->close();
    Q_EMIT closed(error);
}
