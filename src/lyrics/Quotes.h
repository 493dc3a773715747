#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class HttpClient;

// A short quote of the given type codes from the quote service at `serviceUrl`
// ("hitokotoUrl" of "text_services"); none on any failure, without a log line.
QCoro::Task<std::optional<QString>> fetchHitokoto(HttpClient& http, QString serviceUrl, QStringList types);
