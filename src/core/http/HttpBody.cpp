/*
 * Keeps body bytes for a reader that pulls them, either as queued chunks with a fill limit or as
 * one array in memory. New bytes, the end and a failure share the readyRead() signal, so the
 * reader asks which it was. Chunks already queued stay readable after finish() or fail().
 */
#include "core/http/HttpBody.h"

#include <QTimer>

HttpBodyPipe::HttpBodyPipe(qint64 highWater, QObject* parent)
    : HttpBodySource(parent)
    , m_highWater(highWater)
{
}

void HttpBodyPipe::write(QByteArray chunk)
{
    if (m_abandoned || m_finished || !m_error.isEmpty() || chunk.isEmpty())
        return;
    m_buffered += chunk.size();
    m_chunks.append(std::move(chunk));
    Q_EMIT readyRead();
}

void HttpBodyPipe::finish()
{
    if (m_finished || !m_error.isEmpty())
        return;
    m_finished = true;
    Q_EMIT readyRead();
}

void HttpBodyPipe::fail(QString error)
{
    if (m_finished || !m_error.isEmpty())
        return;
    // An empty m_error means no failure, so a failure without a text gets one.
    m_error = error.isEmpty() ? QStringLiteral("body failed") : std::move(error);
    Q_EMIT readyRead();
}

QByteArray HttpBodyPipe::read(qint64 maxBytes)
{
    QByteArray out;
    const bool wasFull = full();
    while (!m_chunks.isEmpty() && out.size() < maxBytes) {
        QByteArray& first = m_chunks.first();
        const qint64 left = first.size() - m_head;
        const qint64 take = std::min<qint64>(maxBytes - out.size(), left);
        // A whole untouched chunk moves out uncopied. With chunks of 5 and 3 bytes, read(6) moves
        // the 5, copies 1 and leaves m_head at 1.
        if (out.isEmpty() && m_head == 0 && take == left)
            out = std::move(first);
        else
            out.append(first.constData() + m_head, take);
        if (take == left) {
            m_chunks.removeFirst();
            m_head = 0;
        } else {
            m_head += take;
        }
    }
    m_buffered -= out.size();
    // Sent only on the step from full to not full, not on each read.
    if (wasFull && !full())
        Q_EMIT drained();
    return out;
}

void HttpBodyPipe::abandon()
{
    if (m_abandoned)
        return;
    m_abandoned = true;
    m_chunks.clear();
    m_head = 0;
    m_buffered = 0;
    Q_EMIT drained();
}

HttpBytesSource::HttpBytesSource(QByteArray bytes, QObject* parent)
    : HttpBodySource(parent)
    , m_bytes(std::move(bytes))
{
    // A reader that connects after construction still hears of the bytes.
    QTimer::singleShot(0, this, &HttpBodySource::readyRead);
}

QByteArray HttpBytesSource::read(qint64 maxBytes)
{
    const QByteArray out = m_bytes.mid(m_offset, maxBytes);
    m_offset += out.size();
    return out;
}
