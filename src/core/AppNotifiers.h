/*
 * Gives QML views shared state to bind to: a reusable observable bool, and a holder for the
 * now-playing panel flag, the control bar override and the task registry. The flag and the
 * registry stay the same objects for the holder's lifetime, so views listen to their signals and
 * not to the holder's. Only the override is exchanged, and it has a change signal of its own.
 */
#pragma once

#include "core/BackgroundTaskRegistry.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

// An observable bool that views bind to.
class FlagNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the application notifiers")
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit FlagNotifier(bool value = false, QObject* parent = nullptr);
    bool value() const { return m_value; }
    void setValue(bool value);
Q_SIGNALS:
    void valueChanged();

private:
    bool m_value;
};

// The observable application-wide UI state that views rebuild from.
class AppNotifiers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the application services")
    Q_PROPERTY(FlagNotifier* nowPlayingPanelOpen READ nowPlayingPanelOpen CONSTANT)
    // When set, the control bar shows this view in place of its normal content.
    Q_PROPERTY(QObject* controlBarOverride READ controlBarOverride WRITE setControlBarOverride NOTIFY
            controlBarOverrideChanged)
    Q_PROPERTY(BackgroundTaskRegistry* backgroundTasks READ backgroundTasks CONSTANT)
public:
    explicit AppNotifiers(EventBus& bus, QObject* parent = nullptr);
    ~AppNotifiers() override;

    FlagNotifier* nowPlayingPanelOpen() const { return m_nowPlayingPanelOpen; }
    QObject* controlBarOverride() const { return m_controlBarOverride; }
    void setControlBarOverride(QObject* view);
    BackgroundTaskRegistry* backgroundTasks() const { return m_backgroundTasks; }

Q_SIGNALS:
    void controlBarOverrideChanged();

private:
    // Created with the holder as QObject parent, which deletes it; the destructor has nothing to
    // do.
    FlagNotifier* m_nowPlayingPanelOpen;
    // The view is not owned. QPointer reads as null once the view is destroyed, so the getter
    // cannot return a dangling pointer.
    QPointer<QObject> m_controlBarOverride;
    BackgroundTaskRegistry* m_backgroundTasks;
};
