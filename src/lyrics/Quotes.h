#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A short quote of the given type codes from the quote service ("hitokotoUrl"
// of "text_services"); none on any failure, without a log line.
QCoro::Task<std::optional<QString>> fetchHitokoto(QStringList types);

// The quote the list footers show; none until loaded and when the user picked
// no quote types.
class HitokotoQuoteModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once with the application-wide view models")
    Q_PROPERTY(QString quote READ quoteText NOTIFY quoteChanged)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY quoteChanged)
public:
    explicit HitokotoQuoteModel(QObject* parent = nullptr);

    const std::optional<QString>& quote() const { return m_quote; }
    QString quoteText() const { return m_quote.value_or(QString()); }
    bool hasQuote() const { return m_quote.has_value(); }

    // Runs once at creation and again when the quote types change.
    QCoro::Task<void> loadHitokoto();

signals:
    void quoteChanged();

private:
    std::optional<QString> m_quote;
};
