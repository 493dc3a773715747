#include "servers/subsonic/SubsonicResponse.h"

#include "model/XmlElement.h"
#include "servers/MSError.h"
#include "servers/subsonic/SubsonicProtocol.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace subsonic {

std::optional<QString> Element::attribute(QStringView key) const
{
    for (const auto& [attributeName, value] : attributes) {
        if (attributeName == key)
            return value;
    }
    return std::nullopt;
}

QString Element::attributeOr(QStringView key, const QString& fallback) const
{
    return attribute(key).value_or(fallback);
}

QList<const Element*> Element::childrenNamed(QStringView childName) const
{
    QList<const Element*> out;
    for (const Element& child : children) {
        if (child.name == childName)
            out.append(&child);
    }
    return out;
}

const Element* Element::firstChild(QStringView childName) const
{
    for (const Element& child : children) {
        if (child.name == childName)
            return &child;
    }
    return nullptr;
}

} // namespace subsonic

namespace {

using subsonic::Element;

[[noreturn]] void failParse(const HttpResponse& response)
{
    throw HttpError(
        MSErrorInfo(MSExceptionType::responseParseError), response.request, u"Response parse error"_s, response);
}

// Reads the element the reader stands on, with everything inside it.
Element readElement(QXmlStreamReader& reader, int depth = 0)
{
    Element element;
    if (depth >= maxXmlDepth) {
        // Every level costs a stack frame: a deeper reply is refused, not read.
        reader.raiseError(QStringLiteral("elements nested too deeply"));
        return element;
    }
    element.name = reader.name().toString();
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        element.attributes.append({ attribute.name().toString(), attribute.value().toString() });
    while (reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isStartElement())
            element.children.append(readElement(reader, depth + 1));
        else if (reader.isEndElement())
            break;
        else if (reader.isCharacters())
            element.text += reader.text();
    }
    return element;
}

struct Document
{
    Element root;
};

Document parse(const HttpResponse& response)
{
    const QByteArray contentType = response.contentType();
    if (!contentType.contains("application/xml") && !contentType.contains("text/xml"))
        failParse(response);
    QXmlStreamReader reader(response.body);
    std::optional<Element> root;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            Element element = readElement(reader);
            if (!root && element.name == u"subsonic-response")
                root = std::move(element);
        }
    }
    if (reader.hasError() || !root)
        failParse(response);
    return { std::move(*root) };
}

// Throws for an error reply; otherwise leaves the root to be read.
void check(const Element& root, const HttpResponse& response)
{
    const std::optional<QString> status = root.attribute(u"status");
    const Element* error = root.firstChild(u"error");
    if (status == u"ok" || !error) {
        if (!status) {
            throw HttpError(HttpErrorKind::unknown, response.request, u"Subsonic reply without a status"_s, response);
        }
        return;
    }
    const QString code = error->attributeOr(u"code");
    const QString message = error->attributeOr(u"message");
    const subsonic::ErrorKind kind = subsonic::errorKindForCode(code);
    // The API version the server states rides along: the connection check picks
    // the password form for servers older than token authentication.
    throw HttpError(
        MSErrorInfo(kind.type, kind.code, root.attributeOr(u"version")), response.request, message, response);
}

} // namespace

void checkSubsonicReply(const HttpResponse& response)
{
    check(parse(response).root, response);
}

SubsonicResponse readSubsonicResponse(const HttpResponse& response)
{
    Document document = parse(response);
    check(document.root, response);
    SubsonicResponse out;
    out.type = document.root.attribute(u"type");
    out.version = document.root.attributeOr(u"version");
    out.serverVersion = document.root.attribute(u"serverVersion")
                            .value_or(document.root.attribute(u"MusicTagVersion").value_or(out.version));
    if (!document.root.children.isEmpty())
        out.element = std::move(document.root.children.first());
    return out;
}
