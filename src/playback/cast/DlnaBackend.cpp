/*
 * Casts audio to a UPnP media renderer by turning each playback request into a SOAP action on the
 * current device. Transport requests go through transportAction, which takes the device, loads its
 * AVTransport service description anew, puts the instance argument in front and hands the request
 * to the control point. Volume requests skip that load and look up RenderingControl directly. A
 * device must be set first, or the request fails with CastError; castUrl alone catches its errors
 * and logs them. Two free functions write and read the DIDL-Lite text that describes a track.
 */
#include "playback/cast/DlnaBackend.h"

#include "playback/cast/CastLayer.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

const QString avTransportId = u"urn:upnp-org:serviceId:AVTransport"_s;
const QString renderingControlId = u"urn:upnp-org:serviceId:RenderingControl"_s;
// Only the writer uses these namespaces; readDidlLiteItem matches local names, so it also accepts
// documents with other prefixes.
const QString didlNamespace = u"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/"_s;
const QString dcNamespace = u"http://purl.org/dc/elements/1.1/"_s;
const QString secNamespace = u"http://www.sec.co.kr/"_s;
const QString upnpNamespace = u"urn:schemas-upnp-org:metadata-1-0/upnp/"_s;

} // namespace

// The artist goes out twice, as dc:creator and as upnp:artist, so a renderer that reads just one
// of them still finds it. Empty fields are written as empty elements, not left out.
QString didlLiteMetadata(const QString& url, const CastMediaData& data)
{
    QString out;
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(u"DIDL-Lite"_s);
    // These declarations must come while the start tag of the root is still open. The writer then
    // places them on DIDL-Lite, and the elements below can use the prefixes without declaring them
    // again.
    xml.writeDefaultNamespace(didlNamespace);
    xml.writeNamespace(dcNamespace, u"dc"_s);
    xml.writeNamespace(secNamespace, u"sec"_s);
    xml.writeNamespace(upnpNamespace, u"upnp"_s);
    xml.writeStartElement(didlNamespace, u"item"_s);
    xml.writeAttribute(u"id"_s, u"0"_s);
    xml.writeAttribute(u"parentID"_s, u"-1"_s);
    xml.writeAttribute(u"restricted"_s, u"false"_s);
    xml.writeTextElement(upnpNamespace, u"class"_s, u"object.item.audioItem.musicTrack"_s);
    xml.writeTextElement(dcNamespace, u"title"_s, data.title);
    xml.writeTextElement(dcNamespace, u"creator"_s, data.artist);
    xml.writeTextElement(upnpNamespace, u"artist"_s, data.artist);
    xml.writeTextElement(upnpNamespace, u"album"_s, data.album);
    xml.writeStartElement(didlNamespace, u"res"_s);
    xml.writeAttribute(u"protocolInfo"_s, u"http-get:*:audio/mpeg:*"_s);
    xml.writeCharacters(url);
    // Closes res, item and DIDL-Lite, in that order.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    return out;
}

// Keys are local names, so dc:title is stored under "title". When a name occurs twice in the item,
// the later value replaces the earlier one.
QMap<QString, QString> readDidlLiteItem(const QString& document)
{
    QMap<QString, QString> fields;
    QXmlStreamReader xml(document);
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // Stopping here keeps later items out of the result, and text after the first item can no
        // longer raise an error.
        if (xml.isEndElement() && xml.name() == u"item")
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"item") {
            inItem = true;
            continue;
        }
        // Elements before the item are passed over. readElementText consumes the whole field, and
        // text of nested elements is joined into its value instead of raising an error.
        if (inItem)
            fields.insert(xml.name().toString(), xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    // A document that is cut off keeps the fields read so far; other XML errors discard them all.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return {};
    return fields;
}

DlnaBackend::DlnaBackend(HttpClient& http, const CastLayer& layer)
    : m_controlPoint(http)
    , m_layer(layer)
{
}

// The reference points into m_currentDevice and goes stale when setCurrentDevice replaces it, so
// callers that suspend copy the device first.
const UpnpDeviceDescription& DlnaBackend::requireDevice() const
{
    if (!m_currentDevice)
        throw CastError(u"no DLNA device is selected"_s);
    return *m_currentDevice;
}

// The device is taken by value, so the list being walked stays alive in the coroutine while the
// description loads.
QCoro::Task<std::optional<UpnpService>> DlnaBackend::findAvTransportService(UpnpDeviceDescription device)
{
    for (const UpnpService& service : device.services) {
        if (service.serviceId != avTransportId && service.serviceType != avTransportId)
            continue;
        const bool loaded = co_await m_controlPoint.loadServiceDescription(service);
        // The first match decides: if its description does not load, later services are not tried.
        if (!loaded)
            co_return std::nullopt;
        co_return service;
    }
    co_return std::nullopt;
}

// Without a selected device this throws CastError, whereas a device without a usable transport
// gives an empty result. Callers must tell the two apart.
QCoro::Task<std::optional<UpnpService>> DlnaBackend::transportService()
{
    const UpnpDeviceDescription device = requireDevice();
    QCoro::Task<std::optional<UpnpService>> finding = findAvTransportService(device);
    const std::optional<UpnpService> service = co_await std::move(finding);
    co_return service;
}

// Looks the service up again for each action, so every transport command costs one description
// request before the action itself.
QCoro::Task<std::optional<QMap<QString, QString>>> DlnaBackend::transportAction(QString action, UpnpArguments arguments)
{
    const std::optional<UpnpService> service = co_await transportService();
    if (!service)
        co_return std::nullopt;
    // Arguments are sent in list order, so Play goes out as InstanceID 0, then Speed 1. Callers
    // must not add InstanceID themselves.
    arguments.prepend({ u"InstanceID"_s, u"0"_s });
    QCoro::Task<QMap<QString, QString>> invoking = m_controlPoint.invoke(*service, action, arguments);
    const QMap<QString, QString> output = co_await std::move(invoking);
    co_return output;
}

QCoro::Task<void> DlnaBackend::castUrl(QString url, CastMediaData data)
{
    try {
        UpnpArguments arguments { { u"CurrentURI"_s, url }, { u"CurrentURIMetaData"_s, didlLiteMetadata(url, data) } };
        QCoro::Task<std::optional<QMap<QString, QString>>> sending
            = transportAction(u"SetAVTransportURI"_s, std::move(arguments));
        const std::optional<QMap<QString, QString>> output = co_await std::move(sending);
        // Output is printed as one line with the keys in map order, for example "{A: 1, B: 2}". An
        // answer without output arguments prints nothing.
        if (output && !output->isEmpty()) {
            QStringList pairs;
            for (auto it = output->cbegin(); it != output->cend(); ++it)
                pairs.append(it.key() + u": "_s + it.value());
            m_layer.print(u"{"_s + pairs.join(u", "_s) + u"}"_s);
        }
    } catch (...) {
        // Errors end here: a missing device, a failed request and a refused action are logged, and
        // the caller sees a normal return.
        m_layer.logCastError(u"castUrl(url, mediaData)"_s, castErrorText(std::current_exception()));
    }
}

// The result is dropped, so a device without a transport makes this a quiet no-op; a refused
// action still throws. The same holds for pause, stop and setPosition.
QCoro::Task<void> DlnaBackend::play()
{
    UpnpArguments arguments { { u"Speed"_s, u"1"_s } };
    QCoro::Task<std::optional<QMap<QString, QString>>> sending = transportAction(u"Play"_s, std::move(arguments));
    co_await std::move(sending);
}

QCoro::Task<void> DlnaBackend::pause()
{
    QCoro::Task<std::optional<QMap<QString, QString>>> sending = transportAction(u"Pause"_s, UpnpArguments());
    co_await std::move(sending);
}

QCoro::Task<void> DlnaBackend::stop()
{
    QCoro::Task<std::optional<QMap<QString, QString>>> sending = transportAction(u"Stop"_s, UpnpArguments());
    co_await std::move(sending);
}

// Seeks to an absolute place in the current track, not by an offset from where it is now.
QCoro::Task<void> DlnaBackend::setPosition(std::chrono::milliseconds position)
{
    UpnpArguments arguments { { u"Unit"_s, u"REL_TIME"_s }, { u"Target"_s, formatRendererTime(position) } };
    QCoro::Task<std::optional<QMap<QString, QString>>> sending = transportAction(u"Seek"_s, std::move(arguments));
    co_await std::move(sending);
}

// Unlike the commands above, this has to return a value, so a missing transport becomes an error.
QCoro::Task<std::chrono::milliseconds> DlnaBackend::getPosition()
{
    QCoro::Task<std::optional<QMap<QString, QString>>> asking = transportAction(u"GetPositionInfo"_s, UpnpArguments());
    const std::optional<QMap<QString, QString>> output = co_await std::move(asking);
    if (!output)
        throw CastError(u"the device has no AVTransport service"_s);
    std::optional<std::chrono::seconds> position = parseRendererTime(output->value(u"RelTime"_s));
    // AbsTime is used only when RelTime is missing or cannot be parsed. A missing key yields an
    // empty string from value().
    if (!position)
        position = parseRendererTime(output->value(u"AbsTime"_s));
    if (!position)
        throw CastError(u"the renderer reported no readable position"_s);
    // The renderer's time has whole seconds, so 83 s becomes 83000 ms and finer steps are not
    // available.
    co_return std::chrono::milliseconds(*position);
}

// Sends to the first service with the RenderingControl id, without loading its description
// beforehand.
QCoro::Task<void> DlnaBackend::setVolume(int volume)
{
    // A copy: the current device may change while the action is on its way.
    const UpnpDeviceDescription device = requireDevice();
    for (const UpnpService& service : device.services) {
        if (service.serviceId != renderingControlId)
            continue;
        // Out-of-range requests are clamped, not rejected: 130 is sent as 100 and -5 as 0.
        UpnpArguments arguments { { u"InstanceID"_s, u"0"_s }, { u"Channel"_s, u"Master"_s },
            { u"DesiredVolume"_s, QString::number(std::clamp(volume, 0, 100)) } };
        QCoro::Task<QMap<QString, QString>> invoking = m_controlPoint.invoke(service, u"SetVolume"_s, arguments);
        co_await std::move(invoking);
        co_return;
    }
    throw CastError(u"the device has no RenderingControl service"_s);
}

QCoro::Task<int> DlnaBackend::getVolume()
{
    // A copy: the current device may change while the action is on its way.
    const UpnpDeviceDescription device = requireDevice();
    for (const UpnpService& service : device.services) {
        if (service.serviceId != renderingControlId)
            continue;
        UpnpArguments arguments { { u"InstanceID"_s, u"0"_s }, { u"Channel"_s, u"Master"_s } };
        QCoro::Task<QMap<QString, QString>> invoking = m_controlPoint.invoke(service, u"GetVolume"_s, arguments);
        const QMap<QString, QString> output = co_await std::move(invoking);
        bool ok = false;
        const int volume = output.value(u"CurrentVolume"_s).toInt(&ok);
        // toInt clears ok for a missing, empty or non-numeric CurrentVolume, which keeps such an
        // answer from being taken for volume 0. The number itself is returned as reported, without
        // clamping.
        if (!ok)
            throw CastError(u"the renderer reported no readable volume"_s);
        co_return volume;
    }
    throw CastError(u"the device has no RenderingControl service"_s);
}
