#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The settings-list kit as data: every settings page is a list of sections of
// rows, built anew from the settings each time the page is drawn, and the one
// QML kit draws them. A row's key names the action it runs on the page.

enum class SettingsRowKind {
    navigation, // a title, an optional value, a forward arrow
    simple, // a title, an optional trailing text or check mark
    toggle, // a title and a switch
    menu, // a simple row whose value opens a pull-down menu
    slider, // a caption, a value text and a slider
    field, // a leading text, a text field and a trailing text
    header, // a picture with the product's name
    button, // a full-width button
};

struct SettingsMenuItem
{
    QString title;
    QVariant value;
    bool enabled = true;
    bool checked = false;
    // A colour dot before the title (the colour options of the theme page).
    QColor dot;
};

struct SettingsRow
{
    SettingsRowKind kind = SettingsRowKind::simple;
    QString key;
    QString title;
    QString value;
    QString description;
    // The switch of a toggle row.
    bool on = false;
    bool enabled = true;
    // A check mark as the trailing part of a simple row.
    bool checkMark = false;
    // A forward arrow after the value of a simple row.
    bool arrow = false;
    // A leading icon by name ("favorite", "frequent", "playlist").
    QString icon;
    // A colour square as the value (the primary colour row).
    QColor swatch;
    QList<SettingsMenuItem> menu;
    // Slider rows: the range and step; the value is `number`.
    double number = 0.0;
    double from = 0.0;
    double to = 0.0;
    double step = 0.0;
    // Field rows: the text after the field and the hint inside it.
    QString suffix;
    QString hint;
};

struct SettingsSection
{
    QString key;
    QString title;
    QList<SettingsRow> rows;
    // A text button at the end of the header line (the preamplifier's Reset).
    QString headerAction;
    QString headerActionKey;
};

// The kind by the name QML reads.
QString settingsRowKindName(SettingsRowKind kind);

// The section of that key; none when the page has none.
const SettingsSection* findSection(const QList<SettingsSection>& sections, const QString& key);
// The row of that key in any section.
const SettingsRow* findRow(const QList<SettingsSection>& sections, const QString& key);

// A menu row: the current value's item disabled and (unless told otherwise)
// checked, every other item enabled.
SettingsRow menuRow(QString key, QString title, QString value, QList<SettingsMenuItem> items, const QVariant& current,
    bool checkCurrent = true);
SettingsRow toggleRow(QString key, QString title, bool on, QString description = {});
SettingsRow navigationRow(QString key, QString title, QString value = {});
SettingsRow simpleRow(QString key, QString title, QString value = {});
