#pragma once

#include "servers/http/HttpRequest.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// What a proxied request must know of the rest of the program, copied at home
// when a song's proxy address is made, so that the request the engine sends a
// moment later is answered at once instead of waiting on a busy UI thread.
// A copy older than freshFor is not trusted: the request asks at home then.
// Read and written from any thread.
class ProxyFacts
{
public:
    struct ServerLine
    {
        QString base;
        HttpHeaders headers;
    };
    struct QueueFacts
    {
        QString expectedPath;
        QString folder;
        qint64 knownSize = 0;
    };

    static constexpr qint64 freshFor = 5000;

    void setLine(const QString& serverId, ServerLine line);
    std::optional<ServerLine> line(const QString& serverId) const;
    // The lines changed (another line took over, a new login): ask again.
    void forgetLines();

    void setQueueFacts(const QString& audioId, QueueFacts facts);
    std::optional<QueueFacts> queueFacts(const QString& audioId) const;

private:
    template<class T> struct Stamped
    {
        T value;
        QElapsedTimer age;
    };
    template<class T> static void put(QHash<QString, Stamped<T>>& map, const QString& key, T value);
    template<class T> static std::optional<T> fresh(const QHash<QString, Stamped<T>>& map, const QString& key);

    mutable QMutex m_mutex;
    QHash<QString, Stamped<ServerLine>> m_lines;
    QHash<QString, Stamped<QueueFacts>> m_queue;
};
