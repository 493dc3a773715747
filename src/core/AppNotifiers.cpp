/*
 * Implements UI state that signals real changes only: both setters compare, store and then emit,
 * so a slot that reads back sees the new value.
 */
#include "core/AppNotifiers.h"

#include "core/BackgroundTaskRegistry.h"

FlagNotifier::FlagNotifier(bool value, QObject* parent)
    : QObject(parent)
    , m_value(value)
{
}

void FlagNotifier::setValue(bool value)
{
    // Stopping on an equal value keeps two-way bindings from triggering each other.
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

AppNotifiers::AppNotifiers(EventBus& bus, QObject* parent)
    : QObject(parent)
    , m_nowPlayingPanelOpen(new FlagNotifier(false, this))
    , m_backgroundTasks(new BackgroundTaskRegistry(bus, this))
{
}

AppNotifiers::~AppNotifiers() = default;

void AppNotifiers::setControlBarOverride(QObject* view)
{
    if (m_controlBarOverride == view)
        return;
    m_controlBarOverride = view;
    Q_EMIT controlBarOverrideChanged();
}
