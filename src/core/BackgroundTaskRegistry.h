#pragma once

#include "core/EventBus.h"
#include "core/Events.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The background tasks that are running now, newest first, at most one per
// kind; a list model whose rows views draw directly.
class BackgroundTaskRegistry : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the application services")
    Q_PROPERTY(int count READ rowCount NOTIFY tasksChanged)
public:
    enum Role { KindRole = Qt::UserRole + 1, RunningRole, ActiveRole, CountRole, MessageRole, RouteRole };

    explicit BackgroundTaskRegistry(EventBus& bus, QObject* parent = nullptr);

    const QList<BackgroundTaskEvent>& tasks() const { return m_tasks; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // One row as {kind, running, active, count, message, route}; empty past the end.
    Q_INVOKABLE QVariantMap get(int row) const;

    // What the bus subscription runs for each task event.
    void apply(const BackgroundTaskEvent& event);

Q_SIGNALS:
    // Also after an event that left the list as it was, so views always redraw.
    void tasksChanged();

private:
    QList<BackgroundTaskEvent> m_tasks;
    Subscription m_subscription;
};
