/*
 * Turns task events from the bus into rows of a list model. Each event goes through apply, which
 * drops the row of the same kind and puts the event on top if the task still runs, so a finished
 * task simply disappears. data and get read that same list.
 */
#include "core/BackgroundTaskRegistry.h"

using namespace Qt::StringLiterals;

// m_tasks is declared before m_subscription, so the list already exists when the first event can
// arrive.
BackgroundTaskRegistry::BackgroundTaskRegistry(EventBus& bus, QObject* parent)
    : QAbstractListModel(parent)
    , m_subscription(bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) { apply(event); }))
{
}

void BackgroundTaskRegistry::apply(const BackgroundTaskEvent& event)
{
    const auto old = std::find_if(
        m_tasks.cbegin(), m_tasks.cend(), [&](const BackgroundTaskEvent& task) { return task.kind == event.kind; });
    if (old != m_tasks.cend()) {
        // An update is a removal plus an insertion, not a change in place: with rows A, B, a
        // running event for B removes row 1 and inserts row 0, giving B, A.
        const int row = static_cast<int>(old - m_tasks.cbegin());
        beginRemoveRows({}, row, row);
        m_tasks.removeAt(row);
        endRemoveRows();
    }
    if (event.running) {
        beginInsertRows({}, 0, 0);
        m_tasks.prepend(event);
        endInsertRows();
    }
    Q_EMIT tasksChanged();
}

int BackgroundTaskRegistry::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, meaning some row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_tasks.size());
}

QVariant BackgroundTaskRegistry::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tasks.size())
        return {};
    const BackgroundTaskEvent& task = m_tasks.at(index.row());
    switch (role) {
    case KindRole:
        return enumName(task.kind);
    case RunningRole:
        return task.running;
    case ActiveRole:
        return task.active;
    case CountRole:
        return task.count;
    case MessageRole:
        // An unset optional becomes an invalid QVariant, which lets views tell "no message" from
        // an empty one.
        return task.message ? QVariant(*task.message) : QVariant();
    case RouteRole:
        return task.route ? QVariant(*task.route) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> BackgroundTaskRegistry::roleNames() const
{
    return {
        { KindRole, "kind" },
        { RunningRole, "running" },
        { ActiveRole, "active" },
        { CountRole, "count" },
        { MessageRole, "message" },
        { RouteRole, "route" },
    };
}

QVariantMap BackgroundTaskRegistry::get(int row) const
{
    QVariantMap entry;
    if (row < 0 || row >= m_tasks.size())
        return entry;
    const QHash<int, QByteArray> names = roleNames();
    // Going through roleNames and data means a new role appears here without further changes.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        entry.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return entry;
}
