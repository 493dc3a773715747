#include "core/EventBus.h"

#include "core/Log.h"
#include "core/Redact.h"

#include <QMetaObject>
#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace eventbus_detail {

quint64 SubscriberTable::add(std::type_index type, ErasedHandler handler)
{
    const quint64 id = m_nextId++;
    m_subscribers.emplace(id, Subscriber { type, std::make_shared<ErasedHandler>(std::move(handler)) });
    return id;
}

void SubscriberTable::remove(quint64 id)
{
    m_subscribers.erase(id);
}

bool SubscriberTable::contains(quint64 id) const
{
    return m_subscribers.count(id) != 0;
}

bool SubscriberTable::enqueue(std::type_index type, std::shared_ptr<const void> event)
{
    bool queued = false;
    const std::type_index every(typeid(AnyEvent));
    for (const auto& [id, subscriber] : m_subscribers) {
        if (subscriber.type == type || subscriber.type == every) {
            m_pending.push_back(Delivery { id, type, event });
            queued = true;
        }
    }
    return queued;
}

bool SubscriberTable::deliverOne()
{
    if (m_pending.empty())
        return false;
    Delivery delivery = std::move(m_pending.front());
    m_pending.pop_front();
    const auto found = m_subscribers.find(delivery.subscriber);
    // Cancelled after the event was fired: it hears nothing more.
    if (found == m_subscribers.end())
        return true;
    // Held here so a handler that cancels its own subscription keeps running.
    const std::shared_ptr<ErasedHandler> handler = found->second.handler;
    if (found->second.type == std::type_index(typeid(AnyEvent))) {
        const AnyEvent any { delivery.type, delivery.event.get() };
        (*handler)(&any);
        return true;
    }
    (*handler)(delivery.event.get());
    return true;
}

} // namespace eventbus_detail

EventBus::EventBus(QObject* parent)
    : QObject(parent)
    , m_table(std::make_shared<eventbus_detail::SubscriberTable>())
{
}

EventBus::~EventBus() = default;

void EventBus::scheduleDelivery()
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { deliverQueued(); }, Qt::QueuedConnection);
}

void EventBus::deliverQueued()
{
    m_deliveryScheduled = false;
    // Only what was queued before this turn; events fired by handlers now wait
    // for the next turn so that a chain of events cannot starve the loop.
    std::size_t remaining = m_table->pendingCount();
    const std::shared_ptr<eventbus_detail::SubscriberTable> table = m_table;
    const QPointer<EventBus> alive(this);
    while (remaining-- > 0) {
        try {
            if (!table->deliverOne())
                break;
        } catch (const std::exception& error) {
            logError(u"事件处理出错: "_s + redact(QString::fromUtf8(error.what())));
        } catch (...) {
            logError(u"事件处理出错: unknown error"_s);
        }
        // A handler may have ended the bus itself.
        if (!alive)
            return;
    }
    if (table->pendingCount() > 0)
        scheduleDelivery();
}
