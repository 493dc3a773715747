/*
 * Builds the address, query text and form body of an outgoing request and edits its header and
 * query lists. Both are ordered lists, not maps, so entries keep their order and a key can occur
 * twice; header names match without case, query keys match exactly. The address is joined anew on
 * each call of fullUrl(), which changes neither url nor query, so later edits show up in the next
 * call.
 */
#include "servers/http/HttpRequest.h"

using namespace Qt::StringLiterals;

QString encodeUrlPart(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray encodeQuery(const HttpQuery& query)
{
    QByteArray out;
    for (const auto& [key, value] : query) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QByteArray encodeForm(const HttpQuery& fields)
{
    return encodeQuery(fields);
}

QUrl HttpRequest::fullUrl() const
{
    if (query.isEmpty())
        return url;
    QUrl full = url;
    // The url's own query is taken already encoded, so nothing in it is encoded twice: "?a=1" plus
    // an item b with the value "x&y" gives "a=1&b=x%26y".
    QByteArray encoded = url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray extra = encodeQuery(query);
    encoded = encoded.isEmpty() ? extra : encoded + '&' + extra;
    full.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return full;
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    removeHeader(name);
    headers.append({ name, value });
}

void HttpRequest::removeHeader(const QByteArray& name)
{
    headers.removeIf([&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString HttpRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return {};
}

void HttpRequest::setQueryItem(const QString& key, const QString& value)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < query.size(); ++i) {
        if (query.at(i).first != key)
            continue;
        if (first < 0) {
            first = i;
            query[i].second = value;
        } else {
            // Later duplicates go, the first keeps its place: a=1, b=2, a=3 with a set to 9
            // becomes a=9, b=2. Stepping back makes the loop visit the entry that slid into this
            // index.
            query.removeAt(i--);
        }
    }
    if (first < 0)
        query.append({ key, value });
}

void HttpRequest::removeQueryItem(const QString& key)
{
    query.removeIf([&](const auto& entry) { return entry.first == key; });
}
