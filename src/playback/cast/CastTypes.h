#pragma once

#include "core/EventBus.h"
#include "core/Subscription.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

// What the renderer is doing, as far as the cast layer knows.
enum class RendererState { noAudio, playing, paused };

enum class CastState { connected, disconnected };

// One service of a UPnP device description, its URLs resolved against the
// description's base.
struct UpnpService
{
    QString serviceId;
    QString serviceType;
    QUrl controlUrl;
    QUrl scpdUrl;
    QUrl eventSubUrl;

    bool operator==(const UpnpService&) const = default;
};

// One renderer found on the network.
struct CastDevice
{
    QString id;
    std::optional<QString> name;
    // From the device's own description; shown when `name` is none.
    QString descriptionName;
    int key = 0;
    QList<UpnpService> services;

    bool operator==(const CastDevice&) const = default;
};

// The description shown on the renderer for a URL.
struct CastMediaData
{
    QString title;
    QString album;
    QString artist;

    QString toString() const;
};

// A failure inside the cast layer; never leaves the layer's operations.
class CastError : public std::runtime_error
{
public:
    explicit CastError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// Holds one value, tells its listeners of every change (later, on the event
// loop) and ignores an assignment of the value it already holds.
template<class T> class Observable
{
public:
    explicit Observable(T initial = {})
        : m_value(std::move(initial))
    {
    }
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return m_value; }
    void set(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        m_bus.fire(m_value);
    }
    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> listener)
    {
        return m_bus.on<T>(std::move(listener));
    }

private:
    T m_value;
    EventBus m_bus;
};

// "hours:minutes:seconds", each at least two digits, fractions dropped.
QString formatRendererTime(std::chrono::microseconds position);
// "h:m:s" in whole seconds; none for any other form.
std::optional<std::chrono::seconds> parseRendererTime(const QString& text);
