#pragma once

#include "shell/RowListModel.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// One entry of a pull-down or pop-up menu. `key` is what a choice reports;
// `value` is what a menu that answers something other than a key reports
// (an order, a setting's new value).
struct MenuChoice
{
    QString key {};
    QString label {};
    bool enabled = true;
    bool checked = false;
    QString icon {};
    bool destructive = false;
    QVariant value {};
    // A colour dot before the label (the colour choices of the theme page).
    QColor dot {};

    bool operator==(const MenuChoice&) const = default;
};

// The entries of one menu with the roles key, label, enabled, checked, icon,
// destructive, value, dot and hasDot; every menu of the screens shows one of these.
class MenuEntriesModel : public RowListModel<MenuChoice>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a menu's entries are made by the view model that fills them")
public:
    explicit MenuEntriesModel(QObject* parent = nullptr);

    // The label of the entry at that place, empty for none (the name a
    // closed menu shows of its current choice).
    Q_INVOKABLE QString labelAt(int index) const
    {
        return index >= 0 && index < rows().size() ? at(index).label : QString();
    }
    // The key of the entry at that place, empty for none.
    Q_INVOKABLE QString keyAt(int index) const
    {
        return index >= 0 && index < rows().size() ? at(index).key : QString();
    }

    // Makes the entries `entries`. The same keys in the same order only tell
    // the roles that changed; otherwise the old entries go and the new ones
    // come in order, since a menu fills its items as they are inserted and
    // does not follow a moved one.
    void setEntries(QList<MenuChoice> entries);
    // A menu of plain names, e.g. the choices of a setting by their index:
    // each entry's key is its place, its label the name.
    void setLabels(const QStringList& labels);
};
