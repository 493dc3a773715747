#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>

// A body that is read as it arrives. The reader takes what is ready with
// read() and hears of more bytes, the end or a failure through readyRead().
// Nothing is pushed at the reader, so a slow reader holds the producer back.
class HttpBodySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // At most maxBytes of what is ready now; empty when nothing is.
    virtual QByteArray read(qint64 maxBytes) = 0;
    // The size of the piece the next read hands over as it is held, without a
    // copy, when asked for at least that much; 0 when there is no such piece.
    // A reader with a window of its own takes such a piece whole rather than
    // in part, since the part would be copied.
    virtual qint64 nextPieceSize() const { return 0; }
    // Every byte has been read and the body ended normally.
    virtual bool atEnd() const = 0;
    // Why the body broke off; empty while it has not.
    virtual QString errorString() const = 0;
    // The reader is gone and reads nothing more.
    virtual void abandon() { }
    // The body ends where its connection closes: a cut there looks just like
    // the end, so atEnd() cannot vouch that the body is whole.
    virtual bool endsWithClose() const { return false; }

Q_SIGNALS:
    void readyRead();
};

// Sources live in shared pointers; the last owner may let go of one inside
// its own signal, so deletion waits for the event loop.
template<class T, class... Args> std::shared_ptr<T> makeBodySource(Args&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* source) { source->deleteLater(); });
}

// A bounded pipe between a producer that writes chunks and a reader. The
// producer asks full() before it writes more and waits for drained().
class HttpBodyPipe : public HttpBodySource
{
    Q_OBJECT
public:
    explicit HttpBodyPipe(qint64 highWater = 256 * 1024, QObject* parent = nullptr);

    // Chunks written after abandon() are dropped.
    void write(QByteArray chunk);
    void finish();
    void fail(QString error);
    bool full() const { return m_buffered >= m_highWater; }
    bool isAbandoned() const { return m_abandoned; }
    bool isFinished() const { return m_finished; }
    qint64 buffered() const { return m_buffered; }

    QByteArray read(qint64 maxBytes) override;
    bool atEnd() const override { return m_finished && m_buffered == 0 && m_error.isEmpty(); }
    QString errorString() const override { return m_buffered == 0 ? m_error : QString(); }
    void abandon() override;

Q_SIGNALS:
    // The buffer went below its limit, or the reader left.
    void drained();

private:
    qint64 m_highWater;
    QList<QByteArray> m_chunks;
    qint64 m_head = 0; // bytes of the first chunk already read
    qint64 m_buffered = 0;
    bool m_finished = false;
    bool m_abandoned = false;
    QString m_error;
};

// A whole body held in memory.
class HttpBytesSource : public HttpBodySource
{
    Q_OBJECT
public:
    explicit HttpBytesSource(QByteArray bytes, QObject* parent = nullptr);
    QByteArray read(qint64 maxBytes) override;
    bool atEnd() const override { return m_offset >= m_bytes.size(); }
    QString errorString() const override { return {}; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};
