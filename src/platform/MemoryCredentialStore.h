#pragma once

#include "platform/CredentialStore.h"

#include <QHash>

// A credential store in memory, for tests that do not exercise the platform's
// store. It can play an unreachable store, or one that fails after some writes.
class MemoryCredentialStore : public CredentialStore
{
public:
    QCoro::Task<bool> writeSecret(QString name, QString value) override;
    QCoro::Task<ReadResult> readSecret(QString name) override;
    QCoro::Task<bool> deleteSecret(QString name) override;

    void setAvailable(bool available) { m_available = available; }
    // After this many more successful writes every write fails (negative: never).
    void failWritesAfter(int writes) { m_writesLeft = writes; }
    // While held, writes wait (a store asking its user); they go on once released.
    void holdWrites(bool held) { m_held = held; }

    const QHash<QString, QString>& entries() const { return m_entries; }
    int writeCount() const { return m_writeCount; }

private:
    QHash<QString, QString> m_entries;
    bool m_available = true;
    bool m_held = false;
    int m_writesLeft = -1;
    int m_writeCount = 0;
};
