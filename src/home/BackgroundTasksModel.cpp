/*
 * Turns the registry's running tasks into what the sidebar strip and the task panel show. Each
 * tasksChanged signal runs refresh, which derives the strip text, the can-open flag and the panel
 * rows from one snapshot of the task list and then emits changed. Nothing is carried over between
 * refreshes except the row model object itself, which is updated in place.
 */
#include "home/BackgroundTasksModel.h"

#include <QCoreApplication>

#include "core/BackgroundTaskRegistry.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

// The text is translated at the moment of the call. A value outside the listed kinds gives an
// empty string.
QString backgroundTaskText(BackgroundTaskType kind)
{
    switch (kind) {
    case BackgroundTaskType::connectServer:
        return QCoreApplication::translate("BackgroundTasksModel", "Connecting to the server");
    case BackgroundTaskType::loadHomeData:
        return QCoreApplication::translate("BackgroundTasksModel", "Loading home data...");
    case BackgroundTaskType::downloadAudio:
        return QCoreApplication::translate("BackgroundTasksModel", "Audio download task");
    case BackgroundTaskType::getServerStatus:
        return QCoreApplication::translate("BackgroundTasksModel", "Getting server status...");
    case BackgroundTaskType::loadingData:
        return QCoreApplication::translate("BackgroundTasksModel", "Loading data...");
    case BackgroundTaskType::loadingSongList:
        return QCoreApplication::translate("BackgroundTasksModel", "Getting song list data...");
    case BackgroundTaskType::loadingAlbum:
        return QCoreApplication::translate("BackgroundTasksModel", "Getting album...");
    case BackgroundTaskType::loadingArtist:
        return QCoreApplication::translate("BackgroundTasksModel", "Getting artist...");
    case BackgroundTaskType::loadingSong:
        return QCoreApplication::translate("BackgroundTasksModel", "Getting song...");
    }
    return {};
}

namespace {

QString shownText(const BackgroundTaskEvent& task)
{
    // A missing message and an empty one are treated alike: both fall back to the kind's default
    // text.
    return task.message && !task.message->isEmpty() ? *task.message : backgroundTaskText(task.kind);
}

// Only the download task carries details (its route leads to the download manager).
bool expandable(const BackgroundTaskEvent& task)
{
    return task.route.has_value() && !task.route->isEmpty();
}

} // namespace

QList<BackgroundTaskRow> backgroundTaskRows(const QList<BackgroundTaskEvent>& tasks)
{
    QList<BackgroundTaskRow> rows;
    for (const BackgroundTaskEvent& task : tasks) {
        // The size is that of the whole list, so a loading-data task running alone still gets its
        // row.
        if (tasks.size() >= 2 && task.kind == BackgroundTaskType::loadingData)
            continue;
        BackgroundTaskRow row;
        row.kind = task.kind;
        // Numbered by the rows made so far, not by position in the task list, so a skipped task
        // leaves no gap: with loading-data second of three, the others are "Task 1" and "Task 2".
        row.title = QCoreApplication::translate("BackgroundTasksModel", "Task ") + QString::number(rows.size() + 1);
        // Downloads ignore the event's message; their line is built from the active flag and the
        // count.
        if (task.kind == BackgroundTaskType::downloadAudio) {
            row.subtitle = task.active
                ? QCoreApplication::translate("BackgroundTasksModel", "Downloading %1 songs").arg(task.count)
                : QCoreApplication::translate("BackgroundTasksModel", "Not started downloading");
        } else {
            row.subtitle = shownText(task);
        }
        row.active = task.active;
        row.route = task.route.value_or(QString());
        rows.append(row);
    }
    return rows;
}

// The registry may be null, which gives an empty panel and a hidden strip. The row model is a
// child of this object and is never replaced, as the constant panelRows property requires.
BackgroundTasksModel::BackgroundTasksModel(BackgroundTaskRegistry* registry, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_rows(new RowListModel<BackgroundTaskRow>(
          {
              { "title", [](const BackgroundTaskRow& r) { return r.title; } },
              { "subtitle", [](const BackgroundTaskRow& r) { return r.subtitle; } },
              { "active", [](const BackgroundTaskRow& r) { return r.active; } },
              { "route", [](const BackgroundTaskRow& r) { return r.route; } },
          },
          this))
{
    if (m_registry)
        connect(m_registry, &BackgroundTaskRegistry::tasksChanged, this, &BackgroundTasksModel::refresh);
    // Takes in tasks that were already running before the connection was made.
    refresh();
}

void BackgroundTasksModel::refresh()
{
    const QList<BackgroundTaskEvent> tasks = m_registry ? m_registry->tasks() : QList<BackgroundTaskEvent> {};
    // Both values must be cleared first: the loop fills the strip text only while it is empty, and
    // the flag can only turn true.
    m_stripText.clear();
    m_canOpen = false;
    for (const BackgroundTaskEvent& task : tasks) {
        // The list is newest first, so the first task that is not a download wins.
        if (m_stripText.isEmpty() && task.kind != BackgroundTaskType::downloadAudio)
            m_stripText = shownText(task);
        m_canOpen = m_canOpen || expandable(task);
    }
    // Rows are identified by kind, because titles are renumbered when a task before them comes or
    // goes.
    m_rows->assign(backgroundTaskRows(tasks), [](const BackgroundTaskRow& r) { return QVariant(enumName(r.kind)); });
    // Emitted last, so that whoever reads the properties in response sees the new text, flag and
    // rows together.
    Q_EMIT changed();
}
