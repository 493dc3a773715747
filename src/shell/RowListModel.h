#pragma once

#include "shell/ListModelBase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <utility>

// A list of plain rows shown to QML through named roles. Every change is told
// row by row (inserted, removed, moved, changed), never as a reset, so a view
// keeps its scroll position, its delegates and their state.
//
//     RowListModel<Entry> entries({
//         { "key", [](const Entry& e) { return e.key; } },
//         { "label", [](const Entry& e) { return e.label; } },
//     });
//
// A delegate takes the roles as `required property string key`.
template<typename Row> class RowListModel : public ListModelBase
{
public:
    struct Role
    {
        QByteArray name;
        std::function<QVariant(const Row&)> read;
    };
    // What makes two rows the same row for `assign`, e.g. an id.
    using Key = std::function<QVariant(const Row&)>;

    explicit RowListModel(QList<Role> roles, QObject* parent = nullptr)
        : ListModelBase(parent)
        , m_roles(std::move(roles))
    {
    }

    const QList<Row>& rows() const { return m_rows; }
    const Row& at(int row) const { return m_rows.at(row); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int column = role - firstRole;
        if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
            return {};
        return m_roles.at(column).read(m_rows.at(index.row()));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i)
            names.insert(firstRole + i, m_roles.at(i).name);
        return names;
    }

    // The role number of a role name, -1 for none.
    int role(const QByteArray& name) const
    {
        for (int i = 0; i < m_roles.size(); ++i) {
            if (m_roles.at(i).name == name)
                return firstRole + i;
        }
        return -1;
    }

    void insertRows(int at, QList<Row> rows)
    {
        if (rows.isEmpty())
            return;
        at = std::clamp(at, 0, int(m_rows.size()));
        beginInsertRows({}, at, at + int(rows.size()) - 1);
        for (int i = 0; i < rows.size(); ++i)
            m_rows.insert(at + i, std::move(rows[i]));
        endInsertRows();
    }
    void appendRows(QList<Row> rows) { insertRows(int(m_rows.size()), std::move(rows)); }
    void insertRow(int at, Row row) { insertRows(at, { std::move(row) }); }

    void removeRows(int at, int count)
    {
        if (at < 0 || count <= 0 || at >= m_rows.size())
            return;
        count = std::min(count, int(m_rows.size()) - at);
        beginRemoveRows({}, at, at + count - 1);
        m_rows.remove(at, count);
        endRemoveRows();
    }
    void removeRow(int at) { removeRows(at, 1); }

    // Moves one row so that it ends up at `to`.
    void moveRow(int from, int to)
    {
        if (from < 0 || to < 0 || from >= m_rows.size() || to >= m_rows.size() || from == to)
            return;
        // The model API names the place before which the row goes, counted before the move.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_rows.move(from, to);
        endMoveRows();
    }

    // Replaces one row; only the roles whose value changed are told.
    void setRow(int at, Row row)
    {
        if (at < 0 || at >= m_rows.size())
            return;
        QList<int> changed;
        for (int i = 0; i < m_roles.size(); ++i) {
            if (m_roles.at(i).read(m_rows.at(at)) != m_roles.at(i).read(row))
                changed.append(firstRole + i);
        }
        m_rows[at] = std::move(row);
        if (!changed.isEmpty())
            Q_EMIT dataChanged(index(at), index(at), changed);
    }

    // Runs `change` on every row for which `matches` holds, e.g. the rows of a
    // song an event says was updated.
    void updateRows(const std::function<bool(const Row&)>& matches, const std::function<void(Row&)>& change)
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (!matches(m_rows.at(i)))
                continue;
            Row row = m_rows.at(i);
            change(row);
            setRow(i, std::move(row));
        }
    }

    // The first row for which `matches` holds, -1 for none.
    int indexWhere(const std::function<bool(const Row&)>& matches) const
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (matches(m_rows.at(i)))
                return i;
        }
        return -1;
    }

    // Makes the rows `target` with few row changes: rows of the same key stay
    // (moved where needed, their changed roles told), the others are inserted
    // or removed. Repeated keys are fine; the changes are fewest with unique ones.
    void assign(QList<Row> target, const Key& key)
    {
        for (int i = 0; i < target.size(); ++i) {
            const QVariant wanted = key(target.at(i));
            int found = -1;
            for (int j = i; j < m_rows.size(); ++j) {
                if (key(m_rows.at(j)) == wanted) {
                    found = j;
                    break;
                }
            }
            if (found < 0) {
                insertRow(i, std::move(target[i]));
                continue;
            }
            moveRow(found, i);
            setRow(i, std::move(target[i]));
        }
        removeRows(int(target.size()), int(m_rows.size()) - int(target.size()));
    }

    // Drops every row, told as removed rows.
    void clear() { removeRows(0, int(m_rows.size())); }

protected:
    static constexpr int firstRole = Qt::UserRole + 1;

    int size() const override { return int(m_rows.size()); }

private:
    QList<Role> m_roles;
    QList<Row> m_rows;
};
