/*
 * Turns a bad answer to a stream request into a failure and words that failure for the log and the
 * listener. An answer's status, content type and body first decide whether it is a failure and of
 * which kind. The detail comes from the body where it can be read: JSON, markup and plain text
 * each have their own way to a message, which is then shortened and redacted. The wording
 * functions work from the finished failure alone, and nothing is kept between calls.
 */
#include "playback/StreamFailure.h"

#include "core/Redact.h"
#include "core/Texts.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype shownMessageLength = 160;

// Whitespace is collapsed before measuring, so line breaks and indentation don't use up the limit.
// A 200-character message becomes 159 characters plus the ellipsis.
QString tidy(QString text)
{
    text = text.simplified();
    if (text.size() > shownMessageLength)
        text = text.left(shownMessageLength - 1) + u'…';
    return redact(text);
}

// An empty message with code 70 gives " (70)", which tidy() later trims to "(70)". With both empty
// the result is empty, and serverMessageOf() treats that as no message.
QString withCode(const QString& message, const QString& code)
{
    return code.isEmpty() ? message : message + u" ("_s + code + u')';
}

std::optional<QString> jsonMessage(const QJsonObject& object)
{
    // A Subsonic answer wraps its error in "subsonic-response".
    const QJsonObject subsonic = object.value(u"subsonic-response"_s).toObject();
    // A non-empty wrapper decides alone: unless it says "failed" and holds an error, there is no
    // message, and the general keys below are not tried.
    if (!subsonic.isEmpty()) {
        const QJsonObject error = subsonic.value(u"error"_s).toObject();
        if (subsonic.value(u"status"_s).toString() != u"failed"_s || error.isEmpty())
            return std::nullopt;
        // The code may be a number or a string; a missing one becomes "", so no parentheses are
        // added.
        const QJsonValue code = error.value(u"code"_s);
        return withCode(
            error.value(u"message"_s).toString(), code.isDouble() ? QString::number(code.toInt()) : code.toString());
    }
    // The order is the priority, and blank strings are passed over. An object is searched the same
    // way: {"error":{"message":"Quota exceeded"}} gives "Quota exceeded".
    for (const QString& key : { u"message"_s, u"Message"_s, u"error"_s, u"detail"_s, u"title"_s }) {
        const QJsonValue value = object.value(key);
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString();
        if (value.isObject()) {
            if (const std::optional<QString> inner = jsonMessage(value.toObject()))
                return inner;
        }
    }
    return std::nullopt;
}

// Reads element by element and returns at the first usable one, so an error attribute is still
// found when the body breaks off further on.
std::optional<QString> xmlMessage(const QByteArray& body)
{
    QXmlStreamReader reader(body);
    bool subsonicFailed = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.name();
        if (name == u"subsonic-response"_s)
            subsonicFailed = reader.attributes().value(u"status"_s) == u"failed"_s;
        if (name == u"error"_s) {
            const QString message = reader.attributes().value(u"message"_s).toString();
            // In a failed Subsonic answer the error element counts even without a message, since
            // its code may still say something.
            if (!message.isEmpty() || subsonicFailed)
                return withCode(message, reader.attributes().value(u"code"_s).toString());
            // Child elements are included because nested markup would otherwise be a parse error.
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!text.trimmed().isEmpty())
                return text;
        }
        if (name == u"title"_s) {
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!text.trimmed().isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

// A pattern rather than an XML parser, as HTML pages are often not well-formed. The lazy group
// stops at the first closing tag, and the title may span lines.
std::optional<QString> htmlTitle(const QByteArray& body)
{
    static const QRegularExpression title(u"<title[^>]*>(.*?)</title>"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = title.match(QString::fromUtf8(body));
    if (match.hasMatch() && !match.captured(1).trimmed().isEmpty())
        return match.captured(1);
    return std::nullopt;
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

// Untranslated, unlike streamFailureCause(). The engine kind leaves the switch for the final
// return, as any kind without a case would.
QString streamFailureLogText(const StreamFailure& failure)
{
    switch (failure.kind) {
    case StreamFailure::Kind::httpStatus:
        return u"HTTP "_s + QString::number(failure.status) + u" "_s + failure.detail;
    case StreamFailure::Kind::serverError:
        return u"server error: "_s + failure.detail;
    case StreamFailure::Kind::notAudio:
        return u"not audio: "_s + failure.detail;
    case StreamFailure::Kind::unreachable:
        return u"unreachable: "_s + failure.detail;
    case StreamFailure::Kind::engine:
        break;
    }
    return u"engine: "_s + failure.detail;
}

QString streamFailureCause(const StreamFailure& failure)
{
    const QString detail = failure.detail;
    const QString status = QString::number(failure.status);
    switch (failure.kind) {
    case StreamFailure::Kind::httpStatus: {
        // Appended after arg() has run, so a "%1" inside the server's text stays as it is.
        const QString more = detail.isEmpty() ? QString() : QCoreApplication::translate("StreamFailure", ": ") + detail;
        if (failure.status == 401 || failure.status == 403)
            return QCoreApplication::translate("StreamFailure", "the server refused the sign-in (HTTP %1)").arg(status)
                + more;
        return QCoreApplication::translate("StreamFailure", "the server answered HTTP %1").arg(status) + more;
    }
    case StreamFailure::Kind::serverError:
        return QCoreApplication::translate("StreamFailure", "the server reported an error: ") + detail;
    case StreamFailure::Kind::notAudio:
        return QCoreApplication::translate("StreamFailure", "the server sent %1 instead of audio").arg(detail);
    case StreamFailure::Kind::unreachable:
        return QCoreApplication::translate("StreamFailure", "the server could not be reached: ") + detail;
    case StreamFailure::Kind::engine:
        break;
    }
    return QCoreApplication::translate("StreamFailure", "the audio cannot be opened: ") + detail;
}

QString streamFailureText(const StreamFailure& failure, const QString& songTitle)
{
    const QString cause = streamFailureCause(failure);
    if (songTitle.trimmed().isEmpty())
        return QCoreApplication::translate("StreamFailure", "Cannot play the song: ") + cause;
    return QCoreApplication::translate("StreamFailure", "Cannot play \"%1\": ").arg(songTitle) + cause;
}

// Parameters are dropped first: "Text/HTML; charset=utf-8" is compared as "text/html". An empty
// type is not text.
bool isTextContentType(const QByteArray& contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type.startsWith("text/") || type.endsWith("/json") || type.endsWith("+json") || type.endsWith("/xml")
        || type.endsWith("+xml") || type.endsWith("/html") || type == "application/javascript";
}

bool looksLikeTextPage(const QByteArray& head)
{
    const QByteArray start = head.left(512);
    const QByteArray trimmed = start.trimmed();
    // Whitespace alone counts as text; an empty head does not.
    if (trimmed.isEmpty())
        return !start.isEmpty();
    // Control bytes mean binary data. An ID3v2.3 tag starts with readable letters, but the version
    // byte 0x03 after them rules it out.
    for (const char c : start) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f)
            return false;
    }
    // Stateful: a letter cut at the end of the head is no error.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works only when its result is converted to QString, so this must come before
    // hasError().
    const QString text = decoder(trimmed);
    if (decoder.hasError() || text.isEmpty())
        return false;
    const char first = trimmed.front();
    return first == '<' || first == '{' || first == '[' || text.front().isLetterOrNumber();
}

// The first visible byte picks the parser. JSON that does not parse gives no message rather than
// falling back to its raw text.
std::optional<QString> serverMessageOf(const QByteArray& body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    std::optional<QString> message;
    if (trimmed.startsWith('{')) {
        const QJsonDocument document = QJsonDocument::fromJson(trimmed);
        if (document.isObject())
            message = jsonMessage(document.object());
    } else if (trimmed.startsWith('<')) {
        // The title goes first; XML without one, such as a Subsonic error, is left to
        // xmlMessage().
        message = htmlTitle(trimmed);
        if (!message)
            message = xmlMessage(trimmed);
    } else if (looksLikeTextPage(trimmed)) {
        message = QString::fromUtf8(trimmed.left(1024)).section(u'\n', 0, 0);
    }
    if (!message || message->trimmed().isEmpty())
        return std::nullopt;
    return tidy(*message);
}

// Statuses from 1 to 199 and from 400 up are failures whatever the body holds, with the reason
// phrase as fallback detail. Redirects and a status of 0 or less give none.
std::optional<StreamFailure> failureOfAnswer(
    int status, const QByteArray& reason, const QByteArray& contentType, const QByteArray& body)
{
    if (status >= 400 || (status > 0 && status < 200)) {
        const std::optional<QString> message = serverMessageOf(body);
        return StreamFailure { StreamFailure::Kind::httpStatus, status,
            message.value_or(tidy(QString::fromLatin1(reason))) };
    }
    // Either sign is enough, so an HTML page declared as audio/mpeg is still caught by its body.
    if (!isSuccess(status) || (!isTextContentType(contentType) && !looksLikeTextPage(body)))
        return std::nullopt;
    if (const std::optional<QString> message = serverMessageOf(body)) {
        // Only JSON or markup is quoted as the server's error. Plain text falls through and is
        // reported by its type, for example "text/plain".
        if (body.trimmed().startsWith('{') || body.trimmed().startsWith('<'))
            return StreamFailure { StreamFailure::Kind::serverError, status, *message };
    }
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return StreamFailure { StreamFailure::Kind::notAudio, status,
        type.isEmpty() ? u"text"_s : tidy(QString::fromLatin1(type)) };
}
