#include "core/Texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QTranslator>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<AppLanguage>& languageSetting()
{
    static std::optional<AppLanguage> language;
    return language;
}

// Every live QML-side instance, so a language change reaches each engine's
// singleton. Texts objects live on the UI thread only.
QList<Texts*>& liveTextObjects()
{
    static QList<Texts*> objects;
    return objects;
}

} // namespace

UnsupportedLocaleError::UnsupportedLocaleError(const QString& locale)
    : std::runtime_error((u"Unsupported locale: "_s + locale).toStdString())
{
}

const AppLocalizations& englishTexts()
{
    static const AppLocalizations texts {
        AppLanguage::english,
        u"en"_s,
        u"Type"_s,
        u"Server Version"_s,
        u"Transcoding..."_s,
        u"Cannot open email app"_s,
        u"Wrong password"_s,
        u"Sent Failed"_s,
        u"Delete failed"_s,
        u"Delete Success"_s,
    };
    return texts;
}

const AppLocalizations& chineseTexts()
{
    static const AppLocalizations texts {
        AppLanguage::chinese,
        u"zh"_s,
        u"类型"_s,
        u"服务器版本"_s,
        u"正在转码"_s,
        u"无法打开邮件应用"_s,
        u"密码错误"_s,
        u"发送失败"_s,
        u"删除失败"_s,
        u"删除成功"_s,
    };
    return texts;
}

bool isSupportedLocale(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::English || language == QLocale::Chinese;
}

const AppLocalizations& lookupTexts(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::English:
        return englishTexts();
    case QLocale::Chinese:
        return chineseTexts();
    default:
        throw UnsupportedLocaleError(locale.name());
    }
}

const AppLocalizations& lookupTexts(const QString& localeName)
{
    // QLocale turns an unknown name into the C locale, which would hide the name
    // asked for; the language code is the part before "_" or "-".
    const QString code = localeName.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    if (code == u"en"_s)
        return englishTexts();
    if (code == u"zh"_s)
        return chineseTexts();
    throw UnsupportedLocaleError(localeName);
}

AppLanguage languageForLocale(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese ? AppLanguage::chinese : AppLanguage::english;
}

AppLanguage currentLanguage()
{
    std::optional<AppLanguage>& setting = languageSetting();
    if (!setting)
        setting = languageForLocale(QLocale::system());
    return *setting;
}

void setCurrentLanguage(AppLanguage language)
{
    const bool changed = currentLanguage() != language;
    languageSetting() = language;
    if (!changed)
        return;
    if (QCoreApplication::instance())
        useToolkitTranslations(language);
    const QList<Texts*> objects = liveTextObjects();
    for (Texts* object : objects)
        Q_EMIT object->languageChanged();
}

bool useToolkitTranslations(AppLanguage language)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language == AppLanguage::english)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // "qt" is the catalogue that gathers the toolkit's modules (base, declarative, ...).
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), u"qt"_s, u"_"_s,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

const AppLocalizations& currentTexts()
{
    return currentLanguage() == AppLanguage::chinese ? chineseTexts() : englishTexts();
}

QString pickText(const QString& english, const QString& chinese)
{
    return currentLanguage() == AppLanguage::chinese ? chinese : english;
}

Texts::Texts(QObject* parent)
    : QObject(parent)
{
    liveTextObjects().append(this);
}

Texts::~Texts()
{
    liveTextObjects().removeOne(this);
}

QString Texts::pick(const QString& english, const QString& chinese) const
{
    return pickText(english, chinese);
}

bool Texts::isChinese() const
{
    return currentLanguage() == AppLanguage::chinese;
}

QString Texts::language() const
{
    return currentTexts().localeName;
}
