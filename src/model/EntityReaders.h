#pragma once

#include "core/Log.h"
#include "core/Redact.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <stdexcept>
#include <type_traits>
#include <utility>

// An answer item that does not have the shape its reader needs: a required key
// is missing, a value has the wrong kind, or a strict number is malformed.
class EntityReadError : public std::runtime_error
{
public:
    explicit EntityReadError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

namespace entity_detail {

void logSkippedItem(qsizetype index, const QString& reason);

template<typename Reader, typename Item> auto readOne(Reader& reader, const Item& item, qsizetype index)
{
    if constexpr (std::is_invocable_v<Reader&, const Item&, int>)
        return reader(item, int(index));
    else
        return reader(item);
}

template<typename Reader> auto readOne(Reader& reader, const QJsonValue& value, qsizetype index)
{
    if constexpr (std::is_invocable_v<Reader&, const QJsonObject&,
                      int> || std::is_invocable_v<Reader&, const QJsonObject&>) {
        if (!value.isObject())
            throw EntityReadError(QStringLiteral("item is not an object"));
        return readOne(reader, value.toObject(), index);
    } else if constexpr (std::is_invocable_v<Reader&, const QJsonValue&, int>) {
        return reader(value, int(index));
    } else {
        return reader(value);
    }
}

template<typename Item> const Item& deref(const Item& item)
{
    return item;
}
template<typename Item> const Item& deref(const Item* item)
{
    return *item;
}
inline QJsonValue deref(const QJsonValueConstRef& value)
{
    return value;
}
inline QJsonValue deref(const QJsonValueRef& value)
{
    return value;
}

} // namespace entity_detail

// Applies a reader to every item of one answer page. A reader may take the item
// alone or the item and its 0-based position in the page. One malformed item is
// logged and left out, so that it cannot hide the good ones around it.
template<typename Container, typename Reader> auto readEach(const Container& items, Reader reader)
{
    using Item = std::remove_cvref_t<decltype(entity_detail::deref(*std::begin(items)))>;
    using Result
        = std::remove_cvref_t<decltype(entity_detail::readOne(reader, std::declval<const Item&>(), qsizetype(0)))>;
    QList<Result> results;
    results.reserve(qsizetype(std::size(items)));
    qsizetype index = 0;
    for (const auto& item : items) {
        try {
            results.append(entity_detail::readOne(reader, entity_detail::deref(item), index));
        } catch (const EntityReadError& error) {
            entity_detail::logSkippedItem(index, error.message());
        } catch (const std::invalid_argument& error) {
            entity_detail::logSkippedItem(index, QString::fromUtf8(error.what()));
        }
        ++index;
    }
    return results;
}
