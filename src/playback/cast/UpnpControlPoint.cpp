/*
 * Speaks the UPnP control protocol over HTTP: it fetches description documents, posts SOAP actions
 * and turns the XML answers into plain structures. A device description yields services with
 * absolute URLs, and such a service is what loadServiceDescription checks and invoke posts to. The
 * parsing and envelope functions keep no state, so the class holds nothing but the HTTP client it
 * borrows, which must outlive it. Unreadable XML and failed actions surface as CastError, while an
 * HTTP failure during a device description load reaches the caller as it is.
 */
#include "playback/cast/UpnpControlPoint.h"

#include "servers/http/HttpClient.h"
#include "servers/http/MSError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Used for both the connect and the transfer timeout of every request here; controlDeadline is set
// beside it as the request's deadline.
constexpr auto controlTimeout = 10s;
// Device and service descriptions and action answers are small XML documents.
constexpr qint64 controlAnswerLimit = 1024 * 1024;
constexpr auto controlDeadline = 30s;

// Expects the reader on the service start tag and leaves it on the matching end tag. Each child
// must be consumed whole, by readElementText or skipCurrentElement, or the loop would descend into
// it. URLs are resolved against base: with a base path of /dev/desc.xml, "ctl/avt" becomes
// /dev/ctl/avt and "/ctl/avt" stays /ctl/avt. A URL element that is absent leaves its QUrl
// invalid.
UpnpService readService(QXmlStreamReader& xml, const QUrl& base)
{
    UpnpService service;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"serviceId")
            service.serviceId = xml.readElementText().trimmed();
        else if (name == u"serviceType")
            service.serviceType = xml.readElementText().trimmed();
        else if (name == u"controlURL")
            service.controlUrl = base.resolved(QUrl(xml.readElementText().trimmed()));
        else if (name == u"SCPDURL")
            service.scpdUrl = base.resolved(QUrl(xml.readElementText().trimmed()));
        else if (name == u"eventSubURL")
            service.eventSubUrl = base.resolved(QUrl(xml.readElementText().trimmed()));
        else
            xml.skipCurrentElement();
    }
    return service;
}

} // namespace

// Walks the document once, flattening services from all device levels into one list, while the
// name, UDN and type come from the root device alone.
UpnpDeviceDescription parseUpnpDeviceDescription(const QByteArray& document, const QUrl& location)
{
    UpnpDeviceDescription device;
    device.location = location;
    QUrl base = location;
    QXmlStreamReader xml(document);
    // The root device has depth 1 and a device embedded in it depth 2. The checks for depth 1
    // below keep an embedded device from overwriting the root's name, UDN and type.
    int deviceDepth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"device") {
            --deviceDepth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == u"URLBase") {
            const QUrl given(xml.readElementText().trimmed());
            // A relative or invalid URLBase is ignored and the document's own location stays the
            // base. An accepted one affects only services read after it; device.location is not
            // changed.
            if (given.isValid() && !given.isRelative())
                base = given;
        } else if (name == u"device") {
            ++deviceDepth;
        } else if (name == u"service") {
            device.services.append(readService(xml, base));
        } else if (deviceDepth == 1 && name == u"friendlyName") {
            device.friendlyName = xml.readElementText().trimmed();
        } else if (deviceDepth == 1 && name == u"UDN") {
            device.udn = xml.readElementText().trimmed();
        } else if (deviceDepth == 1 && name == u"deviceType") {
            device.deviceType = xml.readElementText().trimmed();
        }
    }
    // An error anywhere discards the whole device, including services already read. An empty
    // document counts as an error too.
    if (xml.hasError())
        throw CastError(u"malformed device description: "_s + xml.errorString());
    return device;
}

// Builds, for action Play, an Envelope and a Body holding u:Play, whose children are the arguments
// in list order and without a namespace.
QByteArray upnpActionEnvelope(const QString& serviceType, const QString& action, const UpnpArguments& arguments)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    const QString soap = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
    xml.writeStartDocument();
    // Written before a start tag is open, so the declaration lands on the Envelope element that
    // follows.
    xml.writeNamespace(soap, u"s"_s);
    xml.writeStartElement(soap, u"Envelope"_s);
    xml.writeAttribute(soap, u"encodingStyle"_s, u"http://schemas.xmlsoap.org/soap/encoding/"_s);
    xml.writeStartElement(soap, u"Body"_s);
    // Binds prefix u to the service type while the Body tag is still open; the action element then
    // picks up that prefix.
    xml.writeNamespace(serviceType, u"u"_s);
    xml.writeStartElement(serviceType, action);
    for (const auto& [name, value] : arguments)
        xml.writeTextElement(name, value);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return body;
}

// An action without output arguments gives an empty map, not an error. If an argument name
// repeats, its last value stays.
QMap<QString, QString> parseUpnpActionResponse(const QByteArray& document)
{
    QMap<QString, QString> out;
    QXmlStreamReader xml(document);
    bool inBody = false;
    bool found = false;
    while (!xml.atEnd() && !found) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (!inBody) {
            inBody = xml.name() == u"Body";
            continue;
        }
        // The first element in the body is the action's answer.
        found = true;
        // Runs until the end tag of the answer element. The outer loop then stops, so whatever
        // follows that element is not parsed.
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            out.insert(name, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    if (xml.hasError() || !found)
        throw CastError(u"malformed action answer"_s + (xml.hasError() ? u": "_s + xml.errorString() : QString()));
    return out;
}

// Matches the two elements by local name at any depth. Parse errors are not reported: what was
// read before them is still used, since the text only enriches an error message. Code 701 with
// description "Busy" gives "701 Busy"; with one part missing, trimming removes the spare space.
QString upnpFaultText(const QByteArray& document)
{
    QXmlStreamReader xml(document);
    QString code;
    QString description;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"errorCode")
            code = xml.readElementText().trimmed();
        else if (xml.name() == u"errorDescription")
            description = xml.readElementText().trimmed();
    }
    return (code + u' ' + description).trimmed();
}

UpnpControlPoint::UpnpControlPoint(HttpClient& http)
    : m_http(http)
{
}

QCoro::Task<UpnpDeviceDescription> UpnpControlPoint::loadDeviceDescription(QUrl location)
{
    HttpRequest request("GET", location);
    request.transferTimeout = controlTimeout;
    request.connectTimeout = controlTimeout;
    request.deadline = controlDeadline;
    request.maxBodySize = controlAnswerLimit;
    const HttpResponse response = co_await m_http.send(std::move(request));
    // The URL reported by the response comes first, so relative service URLs resolve against the
    // address that answered; the requested location is the fallback.
    co_return parseUpnpDeviceDescription(response.body, response.url.isValid() ? response.url : location);
}

QCoro::Task<bool> UpnpControlPoint::loadServiceDescription(UpnpService service)
{
    // A service that listed no SCPDURL has an invalid URL here and is turned down without a
    // request.
    if (!service.scpdUrl.isValid())
        co_return false;
    HttpRequest request("GET", service.scpdUrl);
    request.transferTimeout = controlTimeout;
    request.connectTimeout = controlTimeout;
    request.deadline = controlDeadline;
    request.maxBodySize = controlAnswerLimit;
    try {
        const HttpResponse response = co_await m_http.send(std::move(request));
        QXmlStreamReader xml(response.body);
        // Only the root element is examined, so damage further down the document does not change
        // the result.
        const bool scpd = xml.readNextStartElement() && xml.name() == u"scpd";
        co_return scpd;
    } catch (const HttpError&) {
        co_return false;
    }
}

// Posts one action and waits for its output. Failures of the HTTP layer are rewritten as CastError
// with the action name in front, so callers deal with a single error type for refused actions.
QCoro::Task<QMap<QString, QString>> UpnpControlPoint::invoke(
    UpnpService service, QString action, UpnpArguments arguments)
{
    HttpRequest request("POST", service.controlUrl);
    request.body = upnpActionEnvelope(service.serviceType, action, arguments);
    request.setHeader("Content-Type", "text/xml; charset=\"utf-8\"");
    // The header value is the service type, a # and the action name, all inside double quotes.
    // Type and action must be the same as in the envelope.
    request.setHeader("SOAPACTION", '"' + service.serviceType.toUtf8() + '#' + action.toUtf8() + '"');
    request.transferTimeout = controlTimeout;
    request.connectTimeout = controlTimeout;
    request.deadline = controlDeadline;
    request.maxBodySize = controlAnswerLimit;
    request.followRedirects = false;
    std::optional<HttpResponse> answer;
    QString failure;
    try {
        answer = co_await m_http.send(std::move(request));
    } catch (const HttpError& error) {
        failure = action + u" failed"_s;
        // Status 0 stands for a failure without an HTTP status and is left out of the text.
        if (error.statusCode() != 0)
            failure += u" with status "_s + QString::number(error.statusCode());
        // A fault in the error body replaces the general message, as in "Play failed with status
        // 500 (UPnP error 701 Busy)". Without one the text reads "Play failed with status 500: "
        // and then the client's message.
        const QString fault = error.response() ? upnpFaultText(error.response()->body) : QString();
        failure += fault.isEmpty() ? u": "_s + error.message() : u" (UPnP error "_s + fault + u')';
    }
    if (!answer)
        throw CastError(failure);
    // Other statuses that the client lets through, such as 204, are failures as well; redirects
    // are not followed.
    if (answer->statusCode != 200)
        throw CastError(action + u" failed with status "_s + QString::number(answer->statusCode));
    co_return parseUpnpActionResponse(answer->body);
}
