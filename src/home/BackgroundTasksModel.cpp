#include "home/BackgroundTasksModel.h"

#include "core/BackgroundTaskRegistry.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

QString backgroundTaskText(BackgroundTaskType kind)
{
    switch (kind) {
    case BackgroundTaskType::connectServer:
        return pickText(u"Connecting to the server"_s, u"正在连接服务器"_s);
    case BackgroundTaskType::loadHomeData:
        return pickText(u"Loading home data..."_s, u"加载首页数据中..."_s);
    case BackgroundTaskType::downloadAudio:
        return pickText(u"Audio download task"_s, u"音频下载任务"_s);
    case BackgroundTaskType::getServerStatus:
        return pickText(u"Getting server status..."_s, u"获取服务器状态中..."_s);
    case BackgroundTaskType::loadingData:
        return pickText(u"Loading data..."_s, u"加载数据中..."_s);
    case BackgroundTaskType::loadingSongList:
        return pickText(u"Getting song list data..."_s, u"获取歌单数据中..."_s);
    case BackgroundTaskType::loadingAlbum:
        return pickText(u"Getting album..."_s, u"获取专辑中..."_s);
    case BackgroundTaskType::loadingArtist:
        return pickText(u"Getting artist..."_s, u"获取歌手中..."_s);
    case BackgroundTaskType::loadingSong:
        return pickText(u"Getting song..."_s, u"获取歌曲中..."_s);
    }
    return {};
}

namespace {

QString shownText(const BackgroundTaskEvent& task)
{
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
        if (tasks.size() >= 2 && task.kind == BackgroundTaskType::loadingData)
            continue;
        BackgroundTaskRow row;
        row.kind = task.kind;
        row.title = pickText(u"Task "_s, u"任务 "_s) + QString::number(rows.size() + 1);
        if (task.kind == BackgroundTaskType::downloadAudio) {
            row.subtitle = task.active ? pickText(u"Downloading %1 songs"_s, u"正在下载 %1 首歌曲"_s).arg(task.count)
                                       : pickText(u"Not started downloading"_s, u"等待下载"_s);
        } else {
            row.subtitle = shownText(task);
        }
        row.active = task.active;
        row.route = task.route.value_or(QString());
        rows.append(row);
    }
    return rows;
}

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
    refresh();
}

void BackgroundTasksModel::refresh()
{
    const QList<BackgroundTaskEvent> tasks = m_registry ? m_registry->tasks() : QList<BackgroundTaskEvent> {};
    m_stripText.clear();
    m_canOpen = false;
    for (const BackgroundTaskEvent& task : tasks) {
        if (m_stripText.isEmpty() && task.kind != BackgroundTaskType::downloadAudio)
            m_stripText = shownText(task);
        m_canOpen = m_canOpen || expandable(task);
    }
    m_rows->assign(backgroundTaskRows(tasks), [](const BackgroundTaskRow& r) { return QVariant(enumName(r.kind)); });
    Q_EMIT changed();
}
