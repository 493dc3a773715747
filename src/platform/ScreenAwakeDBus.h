#pragma once

#include "platform/ScreenAwake.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

// Keeps the screen awake through org.freedesktop.ScreenSaver. Without a
// reachable bus it does nothing.
class ScreenAwakeDBus : public QObject, public ScreenAwake
{
    Q_OBJECT
public:
    explicit ScreenAwakeDBus(QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~ScreenAwakeDBus() override;

    void setKeepScreenOn(bool keepOn) override;

    // The inhibition currently held, for diagnostics and tests.
    std::optional<uint> cookie() const { return m_cookie; }

private:
    void requestInhibit();
    void releaseInhibit();

    QDBusConnection m_connection;
    bool m_wanted = false;
    bool m_requestPending = false;
    std::optional<uint> m_cookie;
};
