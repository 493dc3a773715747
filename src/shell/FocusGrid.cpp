/*
 * Finds which cell of a grid of items holds the focus and remembers it after a delay. A gained
 * focus books a callback, which looks the cell up only when it fires, so it records where the
 * focus ended rather than where it passed.
 */
#include "shell/FocusGrid.h"

#include <QQuickWindow>

FocusGrid::FocusGrid(QObject* parent)
    : QObject(parent)
    , m_ownScheduler(std::make_unique<TimerScheduler>())
    , m_scheduler(*m_ownScheduler)
{
}

FocusGrid::FocusGrid(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

FocusGrid::~FocusGrid()
{
    // The callbacks hold a bare pointer to this object, so none may fire after it is gone.
    for (const quint64 id : std::as_const(m_pending))
        m_scheduler.cancel(id);
}

void FocusGrid::setRows(const QVariantList& rows)
{
    m_rowsValue = rows;
    m_rows.clear();
    for (const QVariant& row : rows) {
        QList<QPointer<QQuickItem>> cells;
        for (const QVariant& cell : row.toList())
            cells.append(qobject_cast<QQuickItem*>(cell.value<QObject*>()));
        m_rows.append(cells);
    }
    Q_EMIT rowsChanged();
}

std::optional<std::pair<int, int>> FocusGrid::focusedCell() const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        for (int j = 0; j < m_rows.at(i).size(); ++j) {
            QQuickItem* item = m_rows.at(i).at(j);
            if (!item || !item->window())
                continue;
            QQuickItem* focused = item->window()->activeFocusItem();
            if (focused && (focused == item || item->isAncestorOf(focused)))
                return std::pair { i, j };
        }
    }
    return std::nullopt;
}

void FocusGrid::rememberFocusedCell(bool gainedFocus)
{
    if (!gainedFocus)
        return;
    // The id is known only once the callback has been handed over, so both share a holder that is
    // filled afterwards.
    auto id = std::make_shared<quint64>(0);
    *id = m_scheduler.schedule(settleMs, [this, id] {
        m_pending.removeOne(*id);
        const auto cell = focusedCell();
        if (!cell)
            return;
        m_focusRow = cell->first;
        m_focusColumn = cell->second;
        Q_EMIT focusChanged();
    });
    m_pending.append(*id);
}
