#include "playback/ProxyFacts.h"

#include <QMutexLocker>

template<class T> void ProxyFacts::put(QHash<QString, Stamped<T>>& map, const QString& key, T value)
{
    // Stale copies go as new ones come, so the map holds a few songs at most.
    for (auto it = map.begin(); it != map.end();) {
        if (it->age.hasExpired(freshFor))
            it = map.erase(it);
        else
            ++it;
    }
    Stamped<T> stamped { std::move(value), {} };
    stamped.age.start();
    map.insert(key, std::move(stamped));
}

template<class T> std::optional<T> ProxyFacts::fresh(const QHash<QString, Stamped<T>>& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->age.hasExpired(freshFor))
        return std::nullopt;
    return it->value;
}

void ProxyFacts::setLine(const QString& serverId, ServerLine line)
{
    const QMutexLocker locker(&m_mutex);
    put(m_lines, serverId, std::move(line));
}

std::optional<ProxyFacts::ServerLine> ProxyFacts::line(const QString& serverId) const
{
    const QMutexLocker locker(&m_mutex);
    return fresh(m_lines, serverId);
}

void ProxyFacts::forgetLines()
{
    const QMutexLocker locker(&m_mutex);
    m_lines.clear();
}

void ProxyFacts::setQueueFacts(const QString& audioId, QueueFacts facts)
{
    const QMutexLocker locker(&m_mutex);
    put(m_queue, audioId, std::move(facts));
}

std::optional<ProxyFacts::QueueFacts> ProxyFacts::queueFacts(const QString& audioId) const
{
    const QMutexLocker locker(&m_mutex);
    return fresh(m_queue, audioId);
}
