/*
 * Ties one entry of the bus's subscriber table to an object's lifetime through a weak pointer and
 * an id, where id 0 means that nothing is held.
 */
#include "core/Subscription.h"

#include "core/EventBus.h"

#include <utility>

Subscription::Subscription(std::weak_ptr<eventbus_detail::SubscriberTable> table, quint64 id)
    : m_table(std::move(table))
    , m_id(id)
{
}

Subscription::Subscription(Subscription&& other) noexcept
    : m_table(std::move(other.m_table))
    , m_id(std::exchange(other.m_id, 0))
{
}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // The entry held so far has to go first, or its id would be lost and it would stay in the
        // table.
        cancel();
        m_table = std::move(other.m_table);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Subscription::~Subscription()
{
    cancel();
}

void Subscription::cancel()
{
    if (m_id == 0)
        return;
    if (auto table = m_table.lock())
        table->remove(m_id);
    m_table.reset();
    m_id = 0;
}

bool Subscription::isActive() const
{
    if (m_id == 0)
        return false;
    auto table = m_table.lock();
    return table && table->contains(m_id);
}
