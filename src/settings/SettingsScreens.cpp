/*
 * Turns a page's logic into models QML can draw, and hands those page models out. An action runs
 * on the logic, then refresh asks it for its sections anew, pairs each menu row with a kept menu
 * model and passes the result to the section list. A saved settings group reaches open pages by
 * another path: the bus event raises outsideChange, which is connected to each model's refresh.
 * The pages share one context, held by shared pointer.
 */
#include "settings/SettingsScreens.h"

#include "core/EventBus.h"
#include "core/Events.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// Both installOn and create use this name, so the instance stored by one is found by the other.
constexpr const char* engineProperty = "tolvaneSettingsScreens";

// An unset colour becomes transparent, so the role still holds a valid colour; hasSwatch tells the
// two cases apart.
QVariant colourOrClear(const QColor& colour)
{
    return colour.isValid() ? colour : QColor(Qt::transparent);
}

SettingsSectionList* makeSettingsSections(QObject* parent)
{
    using Entry = SettingsRowEntry;
    return new SettingsSectionList(
        {
            { "key", [](const SettingsSection& s) { return s.key; } },
            { "title", [](const SettingsSection& s) { return s.title; } },
            { "headerAction", [](const SettingsSection& s) { return s.headerAction; } },
            { "headerActionKey", [](const SettingsSection& s) { return s.headerActionKey; } },
            // Button and header rows stand without the section's box.
            { "firstKind",
                [](const SettingsSection& s) {
                    // The empty check must come first, as first() may not be called on an empty
                    // list.
                    return s.rows.isEmpty() ? QString() : settingsRowKindName(s.rows.first().kind);
                } },
        },
        {
            { "kind", [](const Entry& e) { return settingsRowKindName(e.row.kind); } },
            { "key", [](const Entry& e) { return e.row.key; } },
            { "title", [](const Entry& e) { return e.row.title; } },
            { "value", [](const Entry& e) { return e.row.value; } },
            { "description", [](const Entry& e) { return e.row.description; } },
            { "on", [](const Entry& e) { return e.row.on; } },
            { "enabled", [](const Entry& e) { return e.row.enabled; } },
            { "checkMark", [](const Entry& e) { return e.row.checkMark; } },
            { "arrow", [](const Entry& e) { return e.row.arrow; } },
            { "icon", [](const Entry& e) { return e.row.icon; } },
            { "swatch", [](const Entry& e) { return colourOrClear(e.row.swatch); } },
            { "hasSwatch", [](const Entry& e) { return e.row.swatch.isValid(); } },
            { "menu", [](const Entry& e) { return QVariant::fromValue<QObject*>(e.menu); } },
            { "number", [](const Entry& e) { return e.row.number; } },
            { "from", [](const Entry& e) { return e.row.from; } },
            { "to", [](const Entry& e) { return e.row.to; } },
            { "step", [](const Entry& e) { return e.row.step; } },
            { "suffix", [](const Entry& e) { return e.row.suffix; } },
            { "hint", [](const Entry& e) { return e.row.hint; } },
        },
        [](const Entry& e) { return e.row.key; }, parent);
}

} // namespace

SettingsPageModel::SettingsPageModel(std::unique_ptr<SettingsPageLogic> logic, QObject* parent)
    : QObject(parent)
    , m_logic(std::move(logic))
    , m_sections(makeSettingsSections(this))
{
    // The logic is null when the page name is unknown; the model then stays empty.
    if (m_logic)
        m_logic->onChanged = [this] { refresh(); };
    refresh();
}

SettingsPageModel::~SettingsPageModel()
{
    // Members are destroyed after this body, the menus and extras before the logic, so a change
    // reported while the logic is torn down would otherwise refresh a half-destroyed model.
    if (m_logic)
        m_logic->onChanged = nullptr;
}

QString SettingsPageModel::title() const
{
    return m_logic ? m_logic->title() : QString();
}

ListModelBase* SettingsPageModel::listNamed(const QString& name) const
{
    ListModelBase* found = m_logic ? m_logic->list(name) : nullptr;
    // The page owns its lists; a QML reader must not take them.
    if (found)
        QQmlEngine::setObjectOwnership(found, QQmlEngine::CppOwnership);
    return found;
}

void SettingsPageModel::act(const QString& key, const QVariant& value)
{
    if (!m_logic)
        return;
    m_logic->act(key, value);
    refresh();
}

// Skips the refresh that act does; a change the logic itself reports through onChanged still
// redraws.
void SettingsPageModel::preview(const QString& key, const QVariant& value)
{
    if (m_logic)
        m_logic->act(key, value);
}

QString SettingsPageModel::digitsOnly(const QString& text)
{
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return ::digitsOnly(text);
}

QString SettingsPageModel::decibelText(double value)
{
    // Rounds halves away from zero before formatting: -6.25 becomes -62.5, then -63, and shows as
    // "-6.3 dB".
    return QString::number(std::round(value * 10.0) / 10.0, 'f', 1) + u" dB"_s;
}

void SettingsPageModel::refresh()
{
    if (!m_logic)
        return;
    QList<SettingsSectionList::Section> shown;
    for (SettingsSection& section : m_logic->sections()) {
        QList<SettingsRowEntry> rows;
        for (const SettingsRow& row : section.rows) {
            MenuEntriesModel* menu = nullptr;
            if (row.kind == SettingsRowKind::menu) {
                // A reference into the hash: a new key starts as null and the model made below is
                // stored through it. Menu keys must be unique within a page, since two rows with
                // one key would share a model and show the later row's entries.
                MenuEntriesModel*& kept = m_menus[row.key];
                if (!kept)
                    kept = new MenuEntriesModel(this);
                QList<MenuChoice> entries;
                for (const SettingsMenuItem& item : row.menu) {
                    // The key is the item's position, taken before the append, so the third item
                    // gets "2".
                    entries.append({ .key = QString::number(entries.size()),
                        .label = item.title,
                        .enabled = item.enabled,
                        .checked = item.checked,
                        .value = item.value,
                        .dot = item.dot });
                }
                kept->setEntries(std::move(entries));
                menu = kept;
            }
            rows.append({ row, menu });
        }
        // The rows were copied out above, so the section can be moved from only now.
        shown.append({ std::move(section), std::move(rows) });
    }
    m_sections->setSections(std::move(shown));
    m_extras = m_logic->extras();
    // Emitted last, so that handlers reading the extras or rows see the new state.
    Q_EMIT sectionsChanged();
}

SettingsScreens::SettingsScreens(SettingsContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::make_shared<const SettingsContext>(std::move(context)))
{
    if (m_context->bus)
        m_saved = m_context->bus->on<SettingsChangedEvent>([this](const SettingsChangedEvent&) { tellPagesChanged(); });
}

SettingsScreens::~SettingsScreens() = default;

void SettingsScreens::installOn(QQmlEngine& engine)
{
    // Stored as a plain QObject pointer because create reads that exact type back. The engine does
    // not own it, so this object must outlive its use there.
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

SettingsScreens* SettingsScreens::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<SettingsScreens*>(engine->property(engineProperty).value<QObject*>())) {
            // Without this the engine would take ownership of the singleton and delete an object
            // that belongs to C++.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    // With nothing installed, pages still open, on a context of none() services and null pointers.
    return new SettingsScreens(SettingsContext {});
}

std::unique_ptr<SettingsPageModel> SettingsScreens::makePage(const QString& name)
{
    auto model = std::make_unique<SettingsPageModel>(makeSettingsPage(name, m_context));
    // Qt drops the connection when either object is destroyed, so a closed page needs no cleanup.
    connect(this, &SettingsScreens::outsideChange, model.get(), &SettingsPageModel::refresh);
    return model;
}

SettingsPageModel* SettingsScreens::page(const QString& name)
{
    SettingsPageModel* model = makePage(name).release();
    // The model has no parent, so the garbage collector may delete it once QML holds no reference
    // to it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}
