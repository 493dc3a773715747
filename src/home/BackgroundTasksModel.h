#pragma once

#include "core/Events.h"
#include "shell/RowListModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class BackgroundTaskRegistry;

// The default text of a task kind, in the current language.
QString backgroundTaskText(BackgroundTaskType kind);

// One row of the task panel.
struct BackgroundTaskRow
{
    BackgroundTaskType kind = BackgroundTaskType::connectServer;
    QString title;
    QString subtitle;
    bool active = false;
    QString route;
};

// The panel's rows for the registry's tasks (newest first): the loading-data
// task is left out when others run; downloads read by the queue's state.
QList<BackgroundTaskRow> backgroundTaskRows(const QList<BackgroundTaskEvent>& tasks);

// The task strip at the foot of the sidebar and the task panel it opens: the
// newest running task other than downloads, and every running task with its
// state. Both follow the registry as it changes.
class BackgroundTasksModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    // The strip takes no space while false.
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY changed)
    Q_PROPERTY(QString stripText READ stripText NOTIFY changed)
    // A tap on the strip opens the panel: some task has details to show.
    Q_PROPERTY(bool canOpenPanel READ canOpenPanel NOTIFY changed)
    Q_PROPERTY(ListModelBase* panelRows READ panelRows CONSTANT)
public:
    explicit BackgroundTasksModel(BackgroundTaskRegistry* registry, QObject* parent = nullptr);

    bool stripShown() const { return !m_stripText.isEmpty(); }
    QString stripText() const { return m_stripText; }
    bool canOpenPanel() const { return m_canOpen; }
    ListModelBase* panelRows() const { return m_rows; }
    // What the registry's change runs.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    BackgroundTaskRegistry* m_registry;
    RowListModel<BackgroundTaskRow>* m_rows;
    QString m_stripText;
    bool m_canOpen = false;
};
