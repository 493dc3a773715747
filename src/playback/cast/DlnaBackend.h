#pragma once

#include "playback/cast/CastBackend.h"
#include "playback/cast/UpnpControlPoint.h"

#include <QMap>

#include <optional>

class CastLayer;
class HttpClient;

// The DIDL-Lite item that describes the URL on the renderer; no XML
// declaration, no white space between elements, every value escaped.
QString didlLiteMetadata(const QString& url, const CastMediaData& data);
// The fields of the first item of a DIDL-Lite document (title, creator,
// artist, album, res); empty for a malformed one.
QMap<QString, QString> readDidlLiteItem(const QString& document);

// Drives a UPnP media renderer through AVTransport (and RenderingControl for
// the volume) on the current device.
class DlnaBackend : public CastBackend
{
public:
    DlnaBackend(HttpClient& http, const CastLayer& layer);

    const QMap<QString, CastDevice>& devicesById() const { return m_devicesById; }
    const std::optional<UpnpDeviceDescription>& currentDevice() const { return m_currentDevice; }
    void setCurrentDevice(std::optional<UpnpDeviceDescription> device) { m_currentDevice = std::move(device); }
    UpnpControlPoint& controlPoint() { return m_controlPoint; }

    QCoro::Task<void> castUrl(QString url, CastMediaData data) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> setPosition(std::chrono::milliseconds position) override;
    QCoro::Task<std::chrono::milliseconds> getPosition() override;

    QCoro::Task<void> stop();
    // RenderingControl's master volume, 0 to 100.
    QCoro::Task<void> setVolume(int volume);
    QCoro::Task<int> getVolume();

    // The AVTransport service of the device once its description loads; none otherwise.
    QCoro::Task<std::optional<UpnpService>> findAvTransportService(UpnpDeviceDescription device);

private:
    const UpnpDeviceDescription& requireDevice() const;
    QCoro::Task<std::optional<UpnpService>> transportService();
    // The AVTransport action with InstanceID 0 first; nothing when the device has no transport.
    QCoro::Task<std::optional<QMap<QString, QString>>> transportAction(QString action, UpnpArguments arguments);

    UpnpControlPoint m_controlPoint;
    const CastLayer& m_layer;
    QMap<QString, CastDevice> m_devicesById;
    std::optional<UpnpDeviceDescription> m_currentDevice;
};
