#pragma once

#include <QtGlobal>

#include <memory>

namespace eventbus_detail {
class SubscriberTable;
}

// A listener's hold on the event bus. Move-only; dropping it (or cancel())
// ends the subscription. It outlives the bus safely, and a handler may drop
// its own subscription while it runs.
class Subscription
{
public:
    Subscription() = default;
    Subscription(std::weak_ptr<eventbus_detail::SubscriberTable> table, quint64 id);
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

    void cancel();
    // True while the bus exists and this subscription was not cancelled.
    bool isActive() const;

private:
    std::weak_ptr<eventbus_detail::SubscriberTable> m_table;
    quint64 m_id = 0;
};
