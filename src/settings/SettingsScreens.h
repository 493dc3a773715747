#pragma once

#include "core/Subscription.h"
#include "settings/SettingsPages.h"
#include "shell/MenuEntriesModel.h"
#include "shell/SectionListModel.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

// A settings row as the list shows it: the row and the entries of its menu.
struct SettingsRowEntry
{
    SettingsRow row;
    MenuEntriesModel* menu = nullptr;
};
using SettingsSectionList = SectionListModel<SettingsSection, SettingsRowEntry>;

// One open settings page for QML: its sections and extras as they are now,
// drawn again after every action and whenever the program tells the screens
// that something they show changed.
class SettingsPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsScreens.page")
    Q_PROPERTY(QString title READ title NOTIFY sectionsChanged)
    // The sections (key, title, headerAction, headerActionKey, sectionRows);
    // a row has its fields by name as roles, `kind` by its name, and `menu`,
    // its menu's entries (label, value, enabled, checked, dot, hasDot).
    Q_PROPERTY(ListModelBase* sections READ sections CONSTANT)
    Q_PROPERTY(QVariantMap extras READ extras NOTIFY sectionsChanged)
public:
    explicit SettingsPageModel(std::unique_ptr<SettingsPageLogic> logic, QObject* parent = nullptr);
    ~SettingsPageModel() override;

    QString title() const;
    SettingsSectionList* sections() const { return m_sections; }
    // The rows of one section, null past the end.
    Q_INVOKABLE ListModelBase* sectionRows(int section) const { return m_sections->sectionRows(section); }
    QVariantMap extras() const { return m_extras; }
    // One of the page's lists by its name, null for a name the page lacks.
    Q_INVOKABLE ListModelBase* listNamed(const QString& name) const;
    SettingsPageLogic* logic() const { return m_logic.get(); }

    // The row's tap, toggle or menu choice.
    Q_INVOKABLE void act(const QString& key, const QVariant& value = {});
    // While a slider moves: the field changes, the rows stay as they are so
    // the slider keeps its drag.
    Q_INVOKABLE void preview(const QString& key, const QVariant& value);
    Q_INVOKABLE static QString digitsOnly(const QString& text);
    Q_INVOKABLE static QString decibelText(double value);
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void sectionsChanged();

private:
    std::unique_ptr<SettingsPageLogic> m_logic;
    SettingsSectionList* m_sections;
    // The menus of the menu rows by the row's key, kept for the page's life
    // so that a redraw only tells the entries that changed.
    QHash<QString, MenuEntriesModel*> m_menus;
    QVariantMap m_extras;
};

// The settings screens' side of the window: the context every page works
// with. QML reaches it as the singleton `SettingsScreens` and opens a page's
// model with `SettingsScreens.page("about")`.
class SettingsScreens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SettingsScreens(SettingsContext context, QObject* parent = nullptr);
    ~SettingsScreens() override;

    void installOn(QQmlEngine& engine);
    static SettingsScreens* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // A new model of the page; the caller (the QML page) owns it.
    Q_INVOKABLE SettingsPageModel* page(const QString& name);
    // The same for C++ callers.
    std::unique_ptr<SettingsPageModel> makePage(const QString& name);

    const std::shared_ptr<const SettingsContext>& context() const { return m_context; }
    // What the pages show changed outside them (a settings group was saved,
    // the output devices or the update check changed): open pages draw again.
    void tellPagesChanged() { Q_EMIT outsideChange(); }

Q_SIGNALS:
    void outsideChange();

private:
    std::shared_ptr<const SettingsContext> m_context;
    Subscription m_saved;
};
