#pragma once

#include "platform/PluginRegistry.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

// The platform's overlay window for the desktop lyrics: a window over the
// whole screen that lets all pointer input through, above the other windows.
class OverlayWindowService : public PlatformPlugin
{
public:
    static inline const QString pluginName = QStringLiteral("overlay_window");
    QString name() const override { return pluginName; }

    // Whether such a window can be shown here; throws when the check itself failed.
    virtual QCoro::Task<bool> isPermitted() = 0;
    virtual QCoro::Task<void> open(QString title) = 0;
    virtual QCoro::Task<void> close() = 0;
    // Hands a copy of the message to the UI that runs in the window.
    virtual void share(const QJsonObject& message) = 0;
};
