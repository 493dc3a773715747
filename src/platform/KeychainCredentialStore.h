#pragma once

#include "platform/CredentialStore.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>

namespace QKeychain {
class Job;
}

// The credential store over the system keychain (the Secret Service on Linux).
// It never falls back to a plain file. A secret is kept in this object's memory
// until the keychain confirms it, so the run goes on with it meanwhile.
//
// A keychain that does not answer within the job time-out may be waiting for
// the user (a prompt to create or unlock a keyring): that is no failure. Its
// job goes on; writes asked for meanwhile wait in memory and follow once it
// answers. Only an answer that is an error (a declined prompt, no keychain at
// all) counts as unavailable: then a warning is logged once and the keychain is
// not asked again during the run.
class KeychainCredentialStore : public CredentialStore
{
public:
    // Callers wait for an answer at most this long; a job that takes longer is
    // followed to its end in the background.
    explicit KeychainCredentialStore(
        QString service = QStringLiteral("Tolvane"), std::chrono::milliseconds jobTimeout = std::chrono::seconds(30));
    ~KeychainCredentialStore() override;

    QCoro::Task<bool> writeSecret(QString name, QString value) override;
    QCoro::Task<ReadResult> readSecret(QString name) override;
    QCoro::Task<bool> deleteSecret(QString name) override;

    // True while a job that outlasted the time-out has not answered.
    bool waitingForAnswer() const { return m_lateJobs > 0; }

private:
    void warnUnavailable(const QString& reason);
    // The job outlasted the time-out: its answer is taken when it comes.
    void followLateJob(QKeychain::Job* job, const QString& name, const QString& value);
    void lateJobEnded(QKeychain::Job* job, const QString& name, const QString& value);
    void startWrite(const QString& name, const QString& value);
    void flushDeferred();
    void storedInKeychain(const QString& name, const QString& value);

    QString m_service;
    std::chrono::milliseconds m_jobTimeout;
    // The context of the late jobs' connections: they end with the store.
    QObject m_context;
    QHash<QString, QString> m_memoryOnly;
    // Names whose current value goes to the keychain once it answers.
    QSet<QString> m_deferred;
    int m_lateJobs = 0;
    bool m_warned = false;
    bool m_unavailable = false;
};
