#include "platform/KeychainCredentialStore.h"

#include "core/Log.h"
#include "core/SignalOnce.h"

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {

void prepare(QKeychain::Job* job)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
}

// Runs a keychain job until it finishes or the time-out passes, and tells
// whether it finished. A job deletes itself after finishing, so one that is
// still running is not destroyed under its backend's feet; its results are read
// before control returns to the event loop. Some backends finish inside
// start(), hence the flag set before starting.
QCoro::Task<bool> runJob(QKeychain::Job* job, std::chrono::milliseconds jobTimeout)
{
    prepare(job);
    bool finished = false;
    const QMetaObject::Connection flag
        = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await signalOnce(job, &QKeychain::Job::finished, jobTimeout);
    QObject::disconnect(flag);
    co_return finished;
}

bool isAnswer(QKeychain::Error error)
{
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds jobTimeout)
    : m_service(std::move(service))
    , m_jobTimeout(jobTimeout)
{
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

void KeychainCredentialStore::warnUnavailable(const QString& reason)
{
    m_unavailable = true;
    m_deferred.clear();
    if (m_warned)
        return;
    m_warned = true;
    logWarning(u"Credential store unavailable (%1): secrets are kept in memory for this run only"_s.arg(reason));
}

void KeychainCredentialStore::storedInKeychain(const QString& name, const QString& value)
{
    // A newer value of the name is still on its way and stays in memory.
    const auto it = m_memoryOnly.constFind(name);
    if (it != m_memoryOnly.constEnd() && it.value() == value)
        m_memoryOnly.remove(name);
}

void KeychainCredentialStore::followLateJob(QKeychain::Job* job, const QString& name, const QString& value)
{
    ++m_lateJobs;
    QObject::connect(
        job, &QKeychain::Job::finished, &m_context, [this, job, name, value] { lateJobEnded(job, name, value); });
}

void KeychainCredentialStore::lateJobEnded(QKeychain::Job* job, const QString& name, const QString& value)
{
    --m_lateJobs;
    if (!isAnswer(job->error())) {
        warnUnavailable(job->errorString());
        return;
    }
    // Only a write names its secret.
    if (!name.isEmpty() && job->error() == QKeychain::NoError)
        storedInKeychain(name, value);
    flushDeferred();
}

void KeychainCredentialStore::startWrite(const QString& name, const QString& value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    prepare(job);
    job->setKey(name);
    job->setTextData(value);
    followLateJob(job, name, value);
    job->start();
}

void KeychainCredentialStore::flushDeferred()
{
    if (waitingForAnswer() || m_unavailable)
        return;
    const QSet<QString> names = std::exchange(m_deferred, {});
    for (const QString& name : names) {
        const auto it = m_memoryOnly.constFind(name);
        if (it != m_memoryOnly.constEnd())
            startWrite(name, it.value());
    }
}

QCoro::Task<bool> KeychainCredentialStore::writeSecret(QString name, QString value)
{
    // Kept until the keychain confirms it: this run's reads find it meanwhile.
    m_memoryOnly.insert(name, value);
    if (m_unavailable)
        co_return false;
    if (waitingForAnswer()) {
        // A new job would only queue behind the one that waits.
        m_deferred.insert(name);
        co_return false;
    }
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(name);
    job->setTextData(value);
    const bool answered = co_await runJob(job, m_jobTimeout);
    if (!answered) {
        logInfo(
            u"The credential store has not answered yet (it may be asking the user): secrets wait in memory until it does"_s);
        followLateJob(job, name, value);
        co_return false;
    }
    if (job->error() == QKeychain::NoError) {
        storedInKeychain(name, value);
        co_return true;
    }
    warnUnavailable(job->errorString());
    co_return false;
}

QCoro::Task<CredentialStore::ReadResult> KeychainCredentialStore::readSecret(QString name)
{
    if (const auto it = m_memoryOnly.constFind(name); it != m_memoryOnly.constEnd())
        co_return ReadResult { ReadResult::Status::Found, it.value() };
    // A store waiting for the user cannot answer now; the start-up does not wait.
    if (m_unavailable || waitingForAnswer())
        co_return ReadResult { ReadResult::Status::Unavailable, {} };
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    const bool answered = co_await runJob(job, m_jobTimeout);
    if (!answered) {
        logInfo(
            u"The credential store has not answered yet (it may be asking the user): reads answer without it until it does"_s);
        followLateJob(job, {}, {});
        co_return ReadResult { ReadResult::Status::Unavailable, {} };
    }
    switch (job->error()) {
    case QKeychain::NoError:
        co_return ReadResult { ReadResult::Status::Found, job->textData() };
    case QKeychain::EntryNotFound:
        co_return ReadResult { ReadResult::Status::NotFound, {} };
    default:
        warnUnavailable(job->errorString());
        co_return ReadResult { ReadResult::Status::Unavailable, {} };
    }
}

QCoro::Task<bool> KeychainCredentialStore::deleteSecret(QString name)
{
    m_memoryOnly.remove(name);
    m_deferred.remove(name);
    if (m_unavailable || waitingForAnswer())
        co_return false;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(name);
    const bool answered = co_await runJob(job, m_jobTimeout);
    if (!answered) {
        followLateJob(job, {}, {});
        co_return false;
    }
    if (isAnswer(job->error()))
        co_return true;
    warnUnavailable(job->errorString());
    co_return false;
}
