#pragma once

#include "core/Enums.h"
#include "preferences/CustomApiSettings.h"
#include "preferences/TextServiceSettings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>

class HttpClient;

struct TranslationResult
{
    QString text;
};

// A back-end that could not translate: no connection, an error answer, or an
// answer without a translation (a wrong key, a used-up quota).
class TranslationFailure : public std::runtime_error
{
public:
    explicit TranslationFailure(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

// One machine-translation service. Fails with TranslationFailure or HttpError.
class Translator
{
public:
    virtual ~Translator() = default;
    virtual QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) = 0;
};

// Google's web translation endpoint "/translate_a/single" on the given host,
// asked from a detected language.
class WebTranslationClient
{
public:
    WebTranslationClient(QString baseUrl, HttpClient& http);
    // The translated text; fails when the answer holds none.
    QCoro::Task<QString> translate(QString text, QString from, QString to);

private:
    QString m_baseUrl;
    HttpClient& m_http;
};

class GoogleTranslator : public Translator
{
public:
    GoogleTranslator(QString baseUrl, HttpClient& http);
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) override;

private:
    WebTranslationClient m_client;
};

// The Baidu translation API: each request carries a fresh salt and the MD5
// signature of appId + text + salt + appKey; the key itself is never sent.
class BaiduTranslator : public Translator
{
public:
    BaiduTranslator(QString appId, QString appKey, QString endpoint, HttpClient& http);
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) override;

private:
    QString m_appId;
    QString m_appKey;
    QString m_endpoint;
    HttpClient& m_http;
};

// The back-end the settings choose; none for "none" and for Baidu without both
// an app id and a key.
std::unique_ptr<Translator> translatorFor(
    const CustomApiSettings& settings, const TextServiceSettings& services, HttpClient& http);
