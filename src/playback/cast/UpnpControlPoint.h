#pragma once

#include "playback/cast/CastTypes.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

#include <utility>

class HttpClient;

// A UPnP device as its description document gives it.
struct UpnpDeviceDescription
{
    QUrl location;
    QString udn;
    QString friendlyName;
    QString deviceType;
    QList<UpnpService> services;
};

using UpnpArguments = QList<std::pair<QString, QString>>;

// Reads a device description; the services of embedded devices are included.
// Fails with CastError on a malformed document.
UpnpDeviceDescription parseUpnpDeviceDescription(const QByteArray& xml, const QUrl& location);

// The SOAP body of one control request; every value is written as character data.
QByteArray upnpActionEnvelope(const QString& serviceType, const QString& action, const UpnpArguments& arguments);
// The output arguments of an action's answer; fails on a malformed one.
QMap<QString, QString> parseUpnpActionResponse(const QByteArray& xml);
// "errorCode errorDescription" of a SOAP fault, empty when there is none.
QString upnpFaultText(const QByteArray& xml);

// Sends control requests and reads descriptions over the HTTP client.
class UpnpControlPoint
{
public:
    explicit UpnpControlPoint(HttpClient& http);

    QCoro::Task<UpnpDeviceDescription> loadDeviceDescription(QUrl location);
    // True when the service description answers and is an SCPD document.
    QCoro::Task<bool> loadServiceDescription(UpnpService service);
    // Fails with CastError when the answer is not 200 or cannot be read.
    QCoro::Task<QMap<QString, QString>> invoke(UpnpService service, QString action, UpnpArguments arguments);

private:
    HttpClient& m_http;
};
