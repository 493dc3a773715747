/*
 * Computes one progress text from two sources, the registry of background tasks and the home's
 * loading counter. A change in either runs refresh, which rebuilds the text from scratch and
 * signals only when it differs.
 */
#include "tv/TvLoadingModel.h"

#include <QCoreApplication>

#include "core/BackgroundTaskRegistry.h"
#include "core/Texts.h"
#include "home/BackgroundTasksModel.h"
#include "home/HomeViewModel.h"
#include "tv/Tv.h"

using namespace Qt::StringLiterals;

TvLoadingModel::TvLoadingModel(QObject* parent)
    : QObject(parent)
{
}

// Defined here because the unique_ptr needs the complete BackgroundTaskRegistry type to delete it,
// and the header only declares that class.
TvLoadingModel::~TvLoadingModel() = default;

void TvLoadingModel::setServices(Tv* services)
{
    if (services == m_services)
        return;
    m_services = services;
    if (m_services && m_services->sources().bus)
        listenTo(*m_services->sources().bus);
    Q_EMIT servicesChanged();
}

void TvLoadingModel::listenTo(EventBus& bus)
{
    // Replacing the registry destroys the previous one and its connection with it; the refresh
    // below then drops text taken from the old tasks.
    m_tasks = std::make_unique<BackgroundTaskRegistry>(bus);
    connect(m_tasks.get(), &BackgroundTaskRegistry::tasksChanged, this, &TvLoadingModel::refresh);
    refresh();
}

void TvLoadingModel::setHome(HomeViewModel* home)
{
    if (home == m_home)
        return;
    // Without this the previous home would go on triggering refreshes after the swap.
    if (m_home)
        disconnect(m_home, nullptr, this, nullptr);
    m_home = home;
    if (m_home)
        connect(m_home, &HomeViewModel::loadingCountChanged, this, &TvLoadingModel::refresh);
    refresh();
    Q_EMIT homeChanged();
}

void TvLoadingModel::refresh()
{
    QString text;
    if (m_tasks) {
        for (const BackgroundTaskEvent& task : m_tasks->tasks()) {
            // Skipped kinds do not end the loop: the first other task in the list supplies the
            // text, by its own message or else by its kind.
            if (task.kind == BackgroundTaskType::downloadAudio || task.kind == BackgroundTaskType::loadingData)
                continue;
            text = task.message && !task.message->isEmpty() ? *task.message : backgroundTaskText(task.kind);
            break;
        }
    }
    const int count = m_home ? m_home->loadingCount() : 0;
    // The counter is used only when no task gave a text; a count of 3 ends the line in "(3)".
    if (text.isEmpty() && count > 0)
        text = QCoreApplication::translate("TvLoadingModel", "Loading recommended data (") + QString::number(count)
            + u')';
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed();
}
