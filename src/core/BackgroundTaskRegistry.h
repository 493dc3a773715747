#pragma once

#include "core/EventBus.h"
#include "core/Events.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The background tasks that are running now, newest first, at most one per kind.
class BackgroundTaskRegistry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the application services")
    // Each task as {kind, running, active, count, message, route}.
    Q_PROPERTY(QVariantList tasks READ taskList NOTIFY tasksChanged)
public:
    explicit BackgroundTaskRegistry(EventBus& bus, QObject* parent = nullptr);

    const QList<BackgroundTaskEvent>& tasks() const { return m_tasks; }
    QVariantList taskList() const;

    // What the bus subscription runs for each task event.
    void apply(const BackgroundTaskEvent& event);

signals:
    // Also after an event that left the list as it was, so views always redraw.
    void tasksChanged();

private:
    QList<BackgroundTaskEvent> m_tasks;
    Subscription m_subscription;
};
