/*
 * Builds the rows that settings pages are made of, and finds sections and rows by key. The row
 * builders start from a default SettingsRow and set just the fields their kind uses, so the rest
 * keep the header's defaults. Both lookups scan in list order and return a pointer into the
 * caller's list, valid only while that list lives unchanged.
 */
#include "settings/SettingsRows.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

QString settingsRowKindName(SettingsRowKind kind)
{
    switch (kind) {
    case SettingsRowKind::navigation:
        return u"navigation"_s;
    case SettingsRowKind::simple:
        return u"simple"_s;
    case SettingsRowKind::toggle:
        return u"toggle"_s;
    case SettingsRowKind::menu:
        return u"menu"_s;
    case SettingsRowKind::slider:
        return u"slider"_s;
    case SettingsRowKind::field:
        return u"field"_s;
    case SettingsRowKind::header:
        return u"header"_s;
    case SettingsRowKind::button:
        return u"button"_s;
    }
    // Reached only by a number outside the enum; with no default label, a compiler can warn when a
    // new kind lacks its case.
    return u"simple"_s;
}

const SettingsSection* findSection(const QList<SettingsSection>& sections, const QString& key)
{
    for (const SettingsSection& section : sections) {
        if (section.key == key)
            return &section;
    }
    return nullptr;
}

// The first match wins across sections, so a key repeated further down is never found.
const SettingsRow* findRow(const QList<SettingsSection>& sections, const QString& key)
{
    for (const SettingsSection& section : sections) {
        for (const SettingsRow& row : section.rows) {
            if (row.key == key)
                return &row;
        }
    }
    return nullptr;
}

SettingsRow menuRow(QString key, QString title, QString value, QList<SettingsMenuItem> items, const QVariant& current,
    bool checkCurrent)
{
    SettingsRow row;
    row.kind = SettingsRowKind::menu;
    row.key = std::move(key);
    row.title = std::move(title);
    row.value = std::move(value);
    row.arrow = true;
    // The list was taken by value, so the flags are set on this function's own items; whatever
    // enabled and checked held before is overwritten. With values 1, 2, 3 and current 2, the
    // second item ends disabled and checked, the others enabled and unchecked. A current value
    // that matches no item leaves them all enabled and unchecked.
    for (SettingsMenuItem& item : items) {
        const bool isCurrent = item.value == current;
        item.enabled = !isCurrent;
        item.checked = isCurrent && checkCurrent;
    }
    row.menu = std::move(items);
    return row;
}

SettingsRow toggleRow(QString key, QString title, bool on, QString description)
{
    SettingsRow row;
    row.kind = SettingsRowKind::toggle;
    row.key = std::move(key);
    row.title = std::move(title);
    row.on = on;
    row.description = std::move(description);
    return row;
}

SettingsRow navigationRow(QString key, QString title, QString value)
{
    SettingsRow row;
    row.kind = SettingsRowKind::navigation;
    row.key = std::move(key);
    row.title = std::move(title);
    row.value = std::move(value);
    row.arrow = true;
    return row;
}

SettingsRow simpleRow(QString key, QString title, QString value)
{
    SettingsRow row;
    row.kind = SettingsRowKind::simple;
    row.key = std::move(key);
    row.title = std::move(title);
    row.value = std::move(value);
    return row;
}
