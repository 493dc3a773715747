#pragma once

#include "core/Subscription.h"

#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

// What a subscriber to every event receives: the event's type and the event,
// valid while the handler runs.
struct AnyEvent
{
    std::type_index type;
    const void* event = nullptr;

    template<class E> const E* as() const
    {
        return type == std::type_index(typeid(E)) ? static_cast<const E*>(event) : nullptr;
    }
};

namespace eventbus_detail {

using ErasedHandler = std::function<void(const void*)>;

// The state shared between the bus and its subscriptions. It lives as long as
// the bus; subscriptions only hold it weakly.
class SubscriberTable
{
public:
    quint64 add(std::type_index type, ErasedHandler handler);
    void remove(quint64 id);
    bool contains(quint64 id) const;
    // Queues one delivery per current subscriber of the type, in subscription order.
    bool enqueue(std::type_index type, std::shared_ptr<const void> event);
    std::size_t pendingCount() const { return m_pending.size(); }
    // Delivers the oldest queued event; false when nothing was queued.
    bool deliverOne();

private:
    struct Subscriber
    {
        std::type_index type;
        std::shared_ptr<ErasedHandler> handler;
    };
    struct Delivery
    {
        quint64 subscriber;
        std::type_index type;
        std::shared_ptr<const void> event;
    };

    quint64 m_nextId = 1;
    // Ordered by id, which is subscription order.
    std::map<quint64, Subscriber> m_subscribers;
    std::deque<Delivery> m_pending;
};

} // namespace eventbus_detail

// The application-wide publish-and-subscribe channel between subsystems.
// Events are plain structs. Delivery is always asynchronous: a handler never
// runs inside fire(), each handler receives events in the order they were
// fired, and a subscriber hears only what is fired after it subscribed. All
// listeners of one event share the single object the bus keeps, so a
// publisher that needs listeners to see later changes of the same object
// fires a std::shared_ptr to it. Used from the UI thread only.
class EventBus : public QObject
{
    Q_OBJECT
public:
    explicit EventBus(QObject* parent = nullptr);
    ~EventBus() override;

    template<class E> void fire(E event)
    {
        using Event = std::decay_t<E>;
        auto payload = std::make_shared<const Event>(std::move(event));
        if (m_table->enqueue(std::type_index(typeid(Event)), std::move(payload)))
            scheduleDelivery();
    }

    // Events of type E; on<AnyEvent> hears every event, whatever its type.
    template<class E> [[nodiscard]] Subscription on(std::function<void(const E&)> handler)
    {
        if (!handler)
            return {};
        auto erased = [handler = std::move(handler)](const void* event) { handler(*static_cast<const E*>(event)); };
        const quint64 id = m_table->add(std::type_index(typeid(E)), std::move(erased));
        return Subscription(m_table, id);
    }

private:
    void scheduleDelivery();
    void deliverQueued();

    std::shared_ptr<eventbus_detail::SubscriberTable> m_table;
    bool m_deliveryScheduled = false;
};
