#pragma once

#include "core/Enums.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A stored or received text that does not have the shape its reader expects:
// a required key is missing, a value has the wrong type, or an enumeration
// index is outside its enumeration.
class SettingsFormatError : public std::runtime_error
{
public:
    explicit SettingsFormatError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Typed access to the keys of one decoded JSON object. A key whose value is
// null counts as missing, so a field written as null reads back as its default.
// Any mismatch throws SettingsFormatError naming the key.
class JsonFields
{
public:
    explicit JsonFields(QJsonObject object)
        : m_object(std::move(object))
    {
    }

    const QJsonObject& object() const { return m_object; }
    bool has(const QString& key) const;

    bool boolean(const QString& key) const;
    bool boolean(const QString& key, bool fallback) const;

    qint64 integer(const QString& key) const;
    qint64 integer(const QString& key, qint64 fallback) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    int int32(const QString& key, int fallback) const;
    std::optional<int> optionalInt32(const QString& key) const;

    double number(const QString& key, double fallback) const;
    std::optional<double> optionalNumber(const QString& key) const;
    // Accepts a JSON number or a text holding a number.
    double lenientNumber(const QString& key, double fallback) const;
    int lenientInteger(const QString& key, int fallback) const;

    QString text(const QString& key) const;
    QString text(const QString& key, const QString& fallback) const;
    std::optional<QString> optionalText(const QString& key) const;

    QStringList textList(const QString& key, const QStringList& fallback = {}) const;
    std::optional<QStringList> optionalTextList(const QString& key) const;

    QJsonObject objectValue(const QString& key) const;
    std::optional<QJsonObject> optionalObject(const QString& key) const;
    QJsonArray arrayValue(const QString& key) const;

    // Milliseconds since the epoch, turned into a local date.
    QDateTime date(const QString& key) const;
    std::optional<QDateTime> optionalDate(const QString& key) const;

    template<TolvaneEnum E> E enumeration(const QString& key, E fallback) const
    {
        if (!has(key))
            return fallback;
        return enumAt<E>(key, integer(key));
    }
    template<TolvaneEnum E> E enumeration(const QString& key) const { return enumAt<E>(key, integer(key)); }
    template<TolvaneEnum E> E lenientEnumeration(const QString& key, E fallback) const
    {
        return enumAt<E>(key, lenientInteger(key, enumIndex(fallback)));
    }

    [[noreturn]] void fail(const QString& key, const QString& problem) const;

private:
    template<TolvaneEnum E> E enumAt(const QString& key, qint64 index) const
    {
        const auto value = enumFromIndex<E>(int(index));
        if (!value || index != qint64(int(index)))
            fail(key, QStringLiteral("index %1 is not a %2").arg(index).arg(enumTypeName<E>()));
        return *value;
    }
    QJsonValue required(const QString& key) const;

    QJsonObject m_object;
};

// Milliseconds since the epoch must lie within this distance of it either way.
inline constexpr qint64 maxEpochMilliseconds = 8'640'000'000'000'000LL;
std::optional<QDateTime> dateFromEpochMilliseconds(qint64 milliseconds);
qint64 epochMilliseconds(const QDateTime& date);
