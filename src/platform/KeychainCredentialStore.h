#pragma once

#include "platform/CredentialStore.h"

#include <QHash>

#include <chrono>

// The credential store over the system keychain (the Secret Service on Linux).
// It never falls back to a plain file: when the keychain does not answer, a
// secret is kept in this object's memory for the rest of the run and a warning
// is logged once. After its first time-out the keychain is not asked again
// during the run.
class KeychainCredentialStore : public CredentialStore
{
public:
    // A keychain that neither answers nor fails (a hung D-Bus peer) must not
    // hold the program for longer than the job time-out.
    explicit KeychainCredentialStore(
        QString service = QStringLiteral("Tolvane"), std::chrono::milliseconds jobTimeout = std::chrono::seconds(30));

    QCoro::Task<bool> writeSecret(QString name, QString value) override;
    QCoro::Task<ReadResult> readSecret(QString name) override;
    QCoro::Task<bool> deleteSecret(QString name) override;

private:
    void warnUnavailable(const QString& reason);
    void noAnswer();

    QString m_service;
    std::chrono::milliseconds m_jobTimeout;
    QHash<QString, QString> m_memoryOnly;
    bool m_warned = false;
    bool m_silent = false;
};
