#include "settings/SettingsScreens.h"

#include "core/EventBus.h"
#include "core/Events.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* engineProperty = "tolvaneSettingsScreens";

} // namespace

SettingsPageModel::SettingsPageModel(std::unique_ptr<SettingsPageLogic> logic, QObject* parent)
    : QObject(parent)
    , m_logic(std::move(logic))
{
    if (m_logic)
        m_logic->onChanged = [this] { refresh(); };
    refresh();
}

SettingsPageModel::~SettingsPageModel()
{
    if (m_logic)
        m_logic->onChanged = nullptr;
}

QString SettingsPageModel::title() const
{
    return m_logic ? m_logic->title() : QString();
}

void SettingsPageModel::act(const QString& key, const QVariant& value)
{
    if (!m_logic)
        return;
    m_logic->act(key, value);
    refresh();
}

void SettingsPageModel::preview(const QString& key, const QVariant& value)
{
    if (m_logic)
        m_logic->act(key, value);
}

QString SettingsPageModel::digitsOnly(const QString& text)
{
    return ::digitsOnly(text);
}

QString SettingsPageModel::decibelText(double value)
{
    return QString::number(std::round(value * 10.0) / 10.0, 'f', 1) + u" dB"_s;
}

void SettingsPageModel::refresh()
{
    if (!m_logic)
        return;
    m_sections = toVariant(m_logic->sections());
    m_extras = m_logic->extras();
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
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

SettingsScreens* SettingsScreens::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<SettingsScreens*>(engine->property(engineProperty).value<QObject*>())) {
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new SettingsScreens(SettingsContext {});
}

std::unique_ptr<SettingsPageModel> SettingsScreens::makePage(const QString& name)
{
    auto model = std::make_unique<SettingsPageModel>(makeSettingsPage(name, m_context));
    connect(this, &SettingsScreens::outsideChange, model.get(), &SettingsPageModel::refresh);
    return model;
}

SettingsPageModel* SettingsScreens::page(const QString& name)
{
    SettingsPageModel* model = makePage(name).release();
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}
