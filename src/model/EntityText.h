#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Value texts shared by the debug texts and JSON forms of the server entities.
namespace entity_text {

// "2024-05-01 10:00:00.000", with a trailing "Z" for a UTC time.
QString dateTime(const QDateTime& value);
// ISO 8601 without milliseconds when they are 0; local times without a zone mark.
QString isoDateTime(const QDateTime& value);
// A real always shows as one: 0 prints "0.0".
QString real(double value);

inline QString text(const QString& value)
{
    return value;
}
inline QString text(int value)
{
    return QString::number(value);
}
inline QString text(qint64 value)
{
    return QString::number(value);
}
inline QString text(double value)
{
    return real(value);
}
inline QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString text(const QDateTime& value)
{
    return dateTime(value);
}
inline QString text(const QStringList& values)
{
    return values.join(u'/');
}
template<typename T> QString text(const std::optional<T>& value)
{
    return value ? text(*value) : QStringLiteral("null");
}

// "Name{first: value, second: value}" built field by field.
class Builder
{
public:
    Builder(const QString& open, QChar close)
        : m_text(open)
        , m_close(close)
    {
    }
    template<typename T> Builder& field(QStringView name, const T& value)
    {
        if (!m_first)
            m_text += QStringLiteral(", ");
        m_first = false;
        m_text += name;
        m_text += QStringLiteral(": ");
        m_text += text(value);
        return *this;
    }
    QString finish() { return m_text + m_close; }

private:
    QString m_text;
    QChar m_close;
    bool m_first = true;
};

} // namespace entity_text
