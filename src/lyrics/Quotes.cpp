#include "lyrics/Quotes.h"

#include "lyrics/CurrentSettings.h"
#include "servers/RequestInspector.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> fetchHitokoto(QStringList types)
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
    HttpRequest request("GET", QUrl(currentTextServiceSettings().hitokotoUrl), std::move(query));
    try {
        const HttpResponse response = co_await GeneralHttp::client().send(std::move(request));
        const QJsonValue quote = response.json().toObject().value(u"hitokoto"_s);
        if (quote.isString())
            co_return quote.toString();
    } catch (const std::exception&) {
        // The footers show their other text instead.
    }
    co_return std::nullopt;
}

HitokotoQuoteModel::HitokotoQuoteModel(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<void> HitokotoQuoteModel::loadHitokoto()
{
    const std::optional<QStringList> types = currentCustomContentSettings().hitokotoForList;
    if (!types) {
        m_quote.reset();
    } else {
        const QPointer<HitokotoQuoteModel> self(this);
        std::optional<QString> quote = co_await fetchHitokoto(*types);
        if (!self)
            co_return;
        m_quote = std::move(quote);
    }
    emit quoteChanged();
}
