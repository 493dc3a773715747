#include "core/BackgroundTaskRegistry.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

BackgroundTaskRegistry::BackgroundTaskRegistry(EventBus& bus, QObject* parent)
    : QObject(parent)
    , m_subscription(bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) { apply(event); }))
{
}

void BackgroundTaskRegistry::apply(const BackgroundTaskEvent& event)
{
    m_tasks.removeIf([&](const BackgroundTaskEvent& task) { return task.kind == event.kind; });
    if (event.running)
        m_tasks.prepend(event);
    emit tasksChanged();
}

QVariantList BackgroundTaskRegistry::taskList() const
{
    QVariantList list;
    list.reserve(m_tasks.size());
    for (const BackgroundTaskEvent& task : m_tasks) {
        list.append(QVariantMap {
            { u"kind"_s, enumName(task.kind) },
            { u"running"_s, task.running },
            { u"active"_s, task.active },
            { u"count"_s, task.count },
            { u"message"_s, task.message ? QVariant(*task.message) : QVariant() },
            { u"route"_s, task.route ? QVariant(*task.route) : QVariant() },
        });
    }
    return list;
}
