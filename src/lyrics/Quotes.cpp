#include "lyrics/Quotes.h"

#include "servers/http/HttpClient.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> fetchHitokoto(HttpClient& http, QString serviceUrl, QStringList types)
{
    HttpQuery query;
    // An empty list still asks "c=" and leaves the choice to the service.
    if (types.isEmpty())
        query.append({ u"c"_s, QString() });
    for (const QString& type : std::as_const(types))
        query.append({ u"c"_s, type });
    query.append({ u"encode"_s, u"json"_s });
    query.append({ u"charset"_s, u"utf-8"_s });
    query.append({ u"max_length"_s, u"15"_s });
    HttpRequest request("GET", QUrl(serviceUrl), std::move(query));
    // One short sentence in a small JSON object.
    request.maxBodySize = 64 * 1024;
    request.deadline = std::chrono::seconds(30);
    try {
        const HttpResponse response = co_await http.send(std::move(request));
        const QJsonValue quote = response.json().toObject().value(u"hitokoto"_s);
        if (quote.isString())
            co_return quote.toString();
    } catch (const std::exception&) {
        // The footers show their other text instead.
    }
    co_return std::nullopt;
}
