#pragma once

#include "platform/CredentialStore.h"

#include <QHash>

// The credential store over the system keychain (the Secret Service on Linux).
// It never falls back to a plain file: when the keychain does not answer, a
// secret is kept in this object's memory for the rest of the run and a warning
// is logged once.
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Tolvane"));

    QCoro::Task<bool> writeSecret(QString name, QString value) override;
    QCoro::Task<ReadResult> readSecret(QString name) override;
    QCoro::Task<bool> deleteSecret(QString name) override;

private:
    void warnUnavailable(const QString& reason);

    QString m_service;
    QHash<QString, QString> m_memoryOnly;
    bool m_warned = false;
};
