#include "core/ThreadHome.h"

#include <QMutexLocker>

#include <utility>

ThreadHome::ThreadHome()
    : m_thread(QThread::currentThread())
    , m_receiver(new QObject)
{
}

ThreadHome::~ThreadHome()
{
    // The last holder may be a worker: the receiver still belongs to the home.
    if (m_receiver && isHomeThread())
        delete m_receiver;
    else if (m_receiver)
        m_receiver->deleteLater();
}

bool ThreadHome::post(std::function<void()> call)
{
    QMutexLocker lock(&m_mutex);
    if (!m_receiver)
        return false;
    QMetaObject::invokeMethod(m_receiver, std::move(call), Qt::QueuedConnection);
    return true;
}

void ThreadHome::close()
{
    QObject* receiver = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        receiver = std::exchange(m_receiver, nullptr);
    }
    // Deleting it drops the calls posted to it and not run yet.
    delete receiver;
}
