/*
 * Exposes menu entries as rows and takes in a new set either in place or by a full refill,
 * depending on whether the keys match. Plain label lists go the same way once each label has its
 * index as key.
 */
#include "shell/MenuEntriesModel.h"

#include <algorithm>

MenuEntriesModel::MenuEntriesModel(QObject* parent)
    : RowListModel<MenuChoice>(
        { { "key", [](const MenuChoice& e) { return e.key; } },
            { "label", [](const MenuChoice& e) { return e.label; } },
            { "enabled", [](const MenuChoice& e) { return e.enabled; } },
            { "checked", [](const MenuChoice& e) { return e.checked; } },
            { "icon", [](const MenuChoice& e) { return e.icon; } },
            { "destructive", [](const MenuChoice& e) { return e.destructive; } },
            { "value", [](const MenuChoice& e) { return e.value; } },
            { "dot", [](const MenuChoice& e) { return e.dot.isValid() ? e.dot : QColor(Qt::transparent); } },
            { "hasDot", [](const MenuChoice& e) { return e.dot.isValid(); } } },
        parent)
{
}

void MenuEntriesModel::setEntries(QList<MenuChoice> entries)
{
    // Lengths are compared too, so one entry more or fewer means a refill. A changed label or
    // check mark alone does not.
    const bool sameKeys = std::equal(entries.begin(), entries.end(), rows().begin(), rows().end(),
        [](const MenuChoice& a, const MenuChoice& b) { return a.key == b.key; });
    if (!sameKeys) {
        clear();
        appendRows(std::move(entries));
        return;
    }
    for (int i = 0; i < entries.size(); ++i)
        setRow(i, std::move(entries[i]));
}

void MenuEntriesModel::setLabels(const QStringList& labels)
{
    QList<MenuChoice> entries;
    // Two lists of equal length get the same keys, "0", "1" and so on, so new names are set on the
    // existing rows.
    for (int i = 0; i < labels.size(); ++i)
        entries.append({ .key = QString::number(i), .label = labels.at(i) });
    setEntries(std::move(entries));
}
