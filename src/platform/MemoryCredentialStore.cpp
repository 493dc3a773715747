/*
 * Holds the secrets in a hash, while a few switches decide whether a call succeeds, fails or
 * waits.
 */
#include "platform/MemoryCredentialStore.h"

#include <QCoro/QCoroTimer>

QCoro::Task<bool> MemoryCredentialStore::writeSecret(QString name, QString value)
{
    // Polls every 10 ms. The checks come after the wait, so the state at release decides the
    // outcome.
    while (m_held)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    if (!m_available || m_writesLeft == 0)
        co_return false;
    // With 2 writes left, two succeed and the third fails at 0; a negative count is never lowered
    // and so never runs out.
    if (m_writesLeft > 0)
        --m_writesLeft;
    ++m_writeCount;
    m_entries.insert(name, value);
    co_return true;
}

QCoro::Task<CredentialStore::ReadResult> MemoryCredentialStore::readSecret(QString name)
{
    if (!m_available)
        co_return ReadResult { ReadResult::Status::Unavailable, {} };
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        co_return ReadResult { ReadResult::Status::NotFound, {} };
    co_return ReadResult { ReadResult::Status::Found, it.value() };
}

QCoro::Task<bool> MemoryCredentialStore::deleteSecret(QString name)
{
    if (!m_available)
        co_return false;
    m_entries.remove(name);
    co_return true;
}
