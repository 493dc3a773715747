/*
 * Reads secrets from the credential store and writes back only the differences. Both paths record
 * what they saw in m_known, which sync() compares with the wanted values to choose its writes and
 * deletions. Syncs take turns through m_busy and the idle signal, while m_pending also counts
 * those still waiting.
 */
#include "preferences/SecretVault.h"

#include "core/Log.h"
#include "core/SignalOnce.h"
#include "platform/CredentialStore.h"

using namespace Qt::StringLiterals;

SecretVault::SecretVault(CredentialStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

QCoro::Task<std::optional<QString>> SecretVault::read(QString name)
{
    try {
        const CredentialStore::ReadResult result = co_await m_store.readSecret(name);
        if (result.found() && !result.value.isEmpty()) {
            m_known.insert(name, result.value);
            co_return result.value;
        }
    } catch (const std::exception& error) {
        logWarning(u"Reading a secret failed: "_s + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SecretVault::sync(QString prefix, QHash<QString, QString> wanted)
{
    ++m_pending;
    // The signal wakes every waiting sync, so each must test again: one resumed earlier may have
    // taken the turn.
    while (m_busy)
        co_await signalOnce(this, &SecretVault::idle);
    m_busy = true;
    bool allStored = true;
    try {
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (it.value().isEmpty())
                continue;
            const auto known = m_known.constFind(it.key());
            if (known != m_known.constEnd() && known.value() == it.value())
                continue;
            const bool written = co_await m_store.writeSecret(it.key(), it.value());
            if (written) {
                m_known.insert(it.key(), it.value());
            } else {
                // Forgetting the entry makes the next sync write it again, even if the value is
                // unchanged.
                m_known.remove(it.key());
                allStored = false;
            }
        }
        // Names are collected first because the deletions suspend and alter m_known, which would
        // upset a running iteration. If a and b are known and only a is wanted, b is stale; names
        // under other prefixes are left alone.
        QStringList stale;
        for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
            if (it.key().startsWith(prefix) && wanted.value(it.key()).isEmpty())
                stale.append(it.key());
        }
        for (const QString& name : stale) {
            const bool deleted = co_await m_store.deleteSecret(name);
            if (deleted)
                m_known.remove(name);
        }
    } catch (const std::exception& error) {
        logWarning(u"Storing secrets failed: "_s + QString::fromUtf8(error.what()));
        allStored = false;
    }
    // Reached after an exception too; otherwise waiting syncs would never get their turn.
    m_busy = false;
    --m_pending;
    Q_EMIT idle();
    co_return allStored;
}
