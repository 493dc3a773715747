/*
 * Plays a UPnP AVTransport device on a loopback server: it serves a device description and an
 * empty service description, and answers control actions from a table. Each request that reaches
 * the handler is noted by action name in actions, then answered from answers, or with an empty
 * success if the table has no entry. A test fills answers through okAnswer or fault before it
 * drives its client, and reads actions afterwards for the order of the calls.
 */
#pragma once

#include "support/LoopbackServer.h"

#include <QMap>
#include <QStringList>

using namespace Qt::StringLiterals;

// A renderer that replays prepared SOAP answers and records what it was sent.
class ScriptedRenderer
{
public:
    ScriptedRenderer()
    {
        server.on("GET", u"/description.xml"_s, xmlAnswer(description()));
        server.on("GET", u"/scpd.xml"_s, xmlAnswer("<?xml version=\"1.0\"?><scpd/>"));
        server.setHandler([this](const RecordedRequest& request) {
            const QByteArray soapAction = request.headers.value("soapaction");
            // The header value is quoted, so one ending in #Play" is cut to Play: mid drops
            // everything up to the '#', chopped the closing quote.
            const QByteArray action = soapAction.mid(soapAction.indexOf('#') + 1).chopped(1);
            actions.append(QString::fromUtf8(action));
            return answers.value(QString::fromUtf8(action), okAnswer(QString::fromUtf8(action)));
        });
    }

    static QByteArray description()
    {
        return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
               "<friendlyName>Scripted</friendlyName><UDN>uuid:s</UDN><serviceList><service>"
               "<serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>"
               "<serviceId>urn:upnp-org:serviceId:AVTransport</serviceId><SCPDURL>/scpd.xml</SCPDURL>"
               "<controlURL>/control</controlURL><eventSubURL>/event</eventSubURL></service>"
               "</serviceList></device></root>";
    }
    // inner is pasted in as raw XML without escaping, so it must already be well formed.
    static ReplayAnswer okAnswer(const QString& action, const QByteArray& inner = {})
    {
        return xmlAnswer("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<s:Body><u:"
            + action.toUtf8() + "Response xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">" + inner
            + "</u:" + action.toUtf8() + "Response></s:Body></s:Envelope>");
    }
    // Sent with 500, the HTTP status that SOAP 1.1 requires for a fault; code becomes the UPnP
    // errorCode in the detail.
    static ReplayAnswer fault(int code)
    {
        return xmlAnswer("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                         "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>"
                + QByteArray::number(code)
                + "</errorCode><errorDescription>Nope</errorDescription></UPnPError></detail></s:Fault>"
                  "</s:Body></s:Envelope>",
            500);
    }

    LoopbackServer server;
    QStringList actions;
    QMap<QString, ReplayAnswer> answers;
};
