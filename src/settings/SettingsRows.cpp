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
    return u"simple"_s;
}

QVariantMap toVariant(const SettingsRow& row)
{
    QVariantList menu;
    for (const SettingsMenuItem& item : row.menu) {
        menu.append(QVariantMap {
            { u"title"_s, item.title },
            { u"value"_s, item.value },
            { u"enabled"_s, item.enabled },
            { u"checked"_s, item.checked },
            { u"dot"_s, item.dot.isValid() ? QVariant(item.dot) : QVariant(QColor(Qt::transparent)) },
            { u"hasDot"_s, item.dot.isValid() },
        });
    }
    return {
        { u"kind"_s, settingsRowKindName(row.kind) },
        { u"key"_s, row.key },
        { u"title"_s, row.title },
        { u"value"_s, row.value },
        { u"description"_s, row.description },
        { u"on"_s, row.on },
        { u"enabled"_s, row.enabled },
        { u"checkMark"_s, row.checkMark },
        { u"arrow"_s, row.arrow },
        { u"icon"_s, row.icon },
        { u"swatch"_s, row.swatch.isValid() ? QVariant(row.swatch) : QVariant(QColor(Qt::transparent)) },
        { u"hasSwatch"_s, row.swatch.isValid() },
        { u"menu"_s, menu },
        { u"number"_s, row.number },
        { u"from"_s, row.from },
        { u"to"_s, row.to },
        { u"step"_s, row.step },
        { u"suffix"_s, row.suffix },
        { u"hint"_s, row.hint },
    };
}

QVariantList toVariant(const QList<SettingsSection>& sections)
{
    QVariantList list;
    for (const SettingsSection& section : sections) {
        QVariantList rows;
        for (const SettingsRow& row : section.rows)
            rows.append(toVariant(row));
        list.append(QVariantMap {
            { u"key"_s, section.key },
            { u"title"_s, section.title },
            { u"headerAction"_s, section.headerAction },
            { u"headerActionKey"_s, section.headerActionKey },
            { u"rows"_s, rows },
        });
    }
    return list;
}

const SettingsSection* findSection(const QList<SettingsSection>& sections, const QString& key)
{
    for (const SettingsSection& section : sections) {
        if (section.key == key)
            return &section;
    }
    return nullptr;
}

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
