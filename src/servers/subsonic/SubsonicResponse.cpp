/*
 * Turns an HTTP reply into a SubsonicResponse or throws HttpError. The body is parsed first, then
 * the root's status and error child are judged, and only a reply that passes both steps is read.
 * checkSubsonicReply runs the same two steps and drops the tree, so the interceptor and the reader
 * accept exactly the same replies.
 */
#include "servers/subsonic/SubsonicResponse.h"

#include "model/XmlElement.h"
#include "servers/http/MSError.h"
#include "servers/subsonic/SubsonicProtocol.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void failParse(const HttpResponse& response)
{
    throw HttpError(
        MSErrorInfo(MSExceptionType::responseParseError), response.request, u"Response parse error"_s, response);
}

XmlElement parse(const HttpResponse& response)
{
    // The declared type is tested before the body is parsed, so well-formed XML sent as text/html
    // is still a parse error. The substring test lets parameters such as a charset follow the
    // type.
    const QByteArray contentType = response.contentType();
    if (!contentType.contains("application/xml") && !contentType.contains("text/xml"))
        failParse(response);
    std::optional<XmlElement> root = parseXmlDocument(response.body);
    if (!root || root->name != u"subsonic-response")
        failParse(response);
    return std::move(*root);
}

// Throws for an error reply; otherwise leaves the root to be read.
void check(const XmlElement& root, const HttpResponse& response)
{
    const std::optional<QString> status = root.attribute(u"status");
    const XmlElement* error = root.firstChild(u"error");
    // A status of "ok" wins even over an error child. Without a status, an error child is still
    // reported as the server's error, and a reply with neither is refused as unknown.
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
    check(parse(response), response);
}

SubsonicResponse readSubsonicResponse(const HttpResponse& response)
{
    XmlElement root = parse(response);
    check(root, response);
    SubsonicResponse out;
    out.type = root.attribute(u"type");
    out.version = root.attributeOr(u"version");
    out.serverVersion
        = root.attribute(u"serverVersion").value_or(root.attribute(u"MusicTagVersion").value_or(out.version));
    // Only the first child is kept; its later siblings go away with the root. A reply with an
    // empty root leaves element unset, so callers have to test it.
    if (!root.children.isEmpty())
        out.element = std::move(root.children.first());
    return out;
}
