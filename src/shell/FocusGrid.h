#pragma once

#include "shell/Scheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <utility>

// The focusable controls of a TV page as rows of cells, and the cell that had
// the focus last, so that the page can draw and restore it. Each control calls
// `rememberFocusedCell` when its focus changes; the cell is read once the
// focus has settled.
class FocusGrid : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A list of rows, each a list of items.
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusChanged)
    Q_PROPERTY(int focusColumn READ focusColumn NOTIFY focusChanged)
public:
    static constexpr int settleMs = 200;

    explicit FocusGrid(QObject* parent = nullptr);
    explicit FocusGrid(Scheduler& scheduler, QObject* parent = nullptr);
    ~FocusGrid() override;

    QVariantList rows() const { return m_rowsValue; }
    void setRows(const QVariantList& rows);
    int focusRow() const { return m_focusRow; }
    int focusColumn() const { return m_focusColumn; }

    // On a gained focus, 200 ms later: the first cell, row by row, whose item
    // has the focus itself or through a descendant becomes the remembered one.
    // Nothing changes when no cell has it, or on a lost focus.
    Q_INVOKABLE void rememberFocusedCell(bool gainedFocus);
    // The cell that has the focus now.
    std::optional<std::pair<int, int>> focusedCell() const;

Q_SIGNALS:
    void rowsChanged();
    // The page redraws its focus mark.
    void focusChanged();

private:
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler& m_scheduler;
    QVariantList m_rowsValue;
    QList<QList<QPointer<QQuickItem>>> m_rows;
    QList<quint64> m_pending;
    int m_focusRow = 0;
    int m_focusColumn = 0;
};
