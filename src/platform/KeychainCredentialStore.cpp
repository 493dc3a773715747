#include "platform/KeychainCredentialStore.h"

#include "core/Log.h"
#include "core/SignalOnce.h"

#include <QPointer>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {

// Runs a keychain job to its end and tells whether it finished. A job deletes
// itself after finishing, so one that times out is not destroyed under its
// backend's feet; its results are read before control returns to the event loop.
// Some backends finish inside start(), hence the flag set before starting.
QCoro::Task<bool> runJob(QKeychain::Job* job, std::chrono::milliseconds jobTimeout)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    bool finished = false;
    const QMetaObject::Connection flag
        = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    QPointer<QKeychain::Job> guard(job);
    job->start();
    if (!finished)
        co_await signalOnce(job, &QKeychain::Job::finished, jobTimeout);
    QObject::disconnect(flag);
    co_return finished&& guard;
}
} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds jobTimeout)
    : m_service(std::move(service))
    , m_jobTimeout(jobTimeout)
{
}

void KeychainCredentialStore::warnUnavailable(const QString& reason)
{
    if (m_warned)
        return;
    m_warned = true;
    logWarning(u"Credential store unavailable (%1): secrets are kept in memory for this run only"_s.arg(reason));
}

void KeychainCredentialStore::noAnswer()
{
    // One silent keychain is enough: waiting out a time-out for every secret
    // would hold the start-up for minutes.
    m_silent = true;
    warnUnavailable(u"no answer"_s);
}

QCoro::Task<bool> KeychainCredentialStore::writeSecret(QString name, QString value)
{
    if (m_silent) {
        m_memoryOnly.insert(name, value);
        co_return false;
    }
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(name);
    job->setTextData(value);
    const bool answered = co_await runJob(job, m_jobTimeout);
    if (!answered) {
        noAnswer();
    } else if (job->error() == QKeychain::NoError) {
        m_memoryOnly.remove(name);
        co_return true;
    } else {
        warnUnavailable(job->errorString());
    }
    m_memoryOnly.insert(name, value);
    co_return false;
}

QCoro::Task<CredentialStore::ReadResult> KeychainCredentialStore::readSecret(QString name)
{
    if (const auto it = m_memoryOnly.constFind(name); it != m_memoryOnly.constEnd())
        co_return ReadResult { ReadResult::Status::Found, it.value() };
    if (m_silent)
        co_return ReadResult { ReadResult::Status::Unavailable, {} };
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    const bool answered = co_await runJob(job, m_jobTimeout);
    if (!answered) {
        noAnswer();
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
    if (m_silent)
        co_return false;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(name);
    const bool answered = co_await runJob(job, m_jobTimeout);
    if (!answered) {
        noAnswer();
        co_return false;
    }
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return true;
    warnUnavailable(job->errorString());
    co_return false;
}
