/*
 * Holds the app's language for the whole process and hands out its texts in English or Chinese.
 * The setting, the catalogue in place, the engines and the live Texts objects sit in
 * function-local statics that the functions share. currentLanguage() settles the setting from the
 * system locale on first use; setCurrentLanguage() swaps the catalogues, has the QML engines
 * evaluate their texts again and last signals the Texts objects. A text asked for in a given
 * language bypasses the installed catalogue.
 */
#include "core/Texts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QTranslator>
#include <QWindow>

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

// Guarded pointers, so an engine destroyed in the meantime reads as null and is skipped.
QList<QPointer<QQmlEngine>>& followingEngines()
{
    static QList<QPointer<QQmlEngine>> engines;
    return engines;
}

const QString catalogueFile = u":/i18n/tolvane_zh_CN.qm"_s;

// The Chinese catalogue, loaded once: the one installed while Chinese is shown,
// and the one asked directly for a text of a given language.
QTranslator* chineseCatalogue()
{
    static QTranslator* catalogue = [] {
        auto* translator = new QTranslator;
        // After a failed load the empty translator is kept and finds nothing, so translatedText()
        // falls back to the English source.
        if (!translator->load(catalogueFile))
            qWarning("The Chinese texts are missing: %s does not load", qPrintable(catalogueFile));
        return translator;
    }();
    return catalogue;
}

std::optional<AppLanguage>& installedCatalogue()
{
    static std::optional<AppLanguage> language;
    return language;
}

// English is the source language: it needs no catalogue.
void useAppCatalogue(AppLanguage language)
{
    // Without an application nothing is installed or recorded, so a later call, once there is one,
    // still does the work.
    if (!QCoreApplication::instance() || installedCatalogue() == language)
        return;
    if (language == AppLanguage::chinese)
        QCoreApplication::installTranslator(chineseCatalogue());
    else if (installedCatalogue() == AppLanguage::chinese)
        QCoreApplication::removeTranslator(chineseCatalogue());
    installedCatalogue() = language;
}

// qsTr bindings are evaluated again only when their engine is told to.
void retranslateEngines()
{
    // Gathered first and without duplicates: one engine may be reached through its registration, a
    // Texts object and a window, yet is told once.
    QList<QQmlEngine*> engines;
    const auto add = [&engines](QQmlEngine* engine) {
        if (engine && !engines.contains(engine))
            engines.append(engine);
    };
    for (const QPointer<QQmlEngine>& engine : std::as_const(followingEngines()))
        add(engine.data());
    for (Texts* object : std::as_const(liveTextObjects()))
        add(qmlEngine(object));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QWindowList windows = QGuiApplication::allWindows();
        for (QWindow* window : windows)
            add(qmlEngine(window));
    }
    for (QQmlEngine* engine : std::as_const(engines))
        engine->retranslate();
}

} // namespace

UnsupportedLocaleError::UnsupportedLocaleError(const QString& locale)
    : std::runtime_error((u"Unsupported locale: "_s + locale).toStdString())
{
}

namespace {

// Asks by language instead of through the installed catalogue, so either set can be built
// whichever language is shown. The values are positional and must keep the order of the struct's
// fields.
AppLocalizations localizations(AppLanguage language)
{
    const auto text = [language](const char* source) { return translatedText(language, "Texts", source); };
    return {
        language,
        language == AppLanguage::chinese ? u"zh"_s : u"en"_s,
        text(QT_TRANSLATE_NOOP("Texts", "Type")),
        text(QT_TRANSLATE_NOOP("Texts", "Server Version")),
        text(QT_TRANSLATE_NOOP("Texts", "Transcoding...")),
        text(QT_TRANSLATE_NOOP("Texts", "Cannot open email app")),
        text(QT_TRANSLATE_NOOP("Texts", "Wrong password")),
        text(QT_TRANSLATE_NOOP("Texts", "Sent Failed")),
        text(QT_TRANSLATE_NOOP("Texts", "Delete failed")),
        text(QT_TRANSLATE_NOOP("Texts", "Delete Success")),
    };
}

} // namespace

const AppLocalizations& englishTexts()
{
    static const AppLocalizations texts = localizations(AppLanguage::english);
    return texts;
}

const AppLocalizations& chineseTexts()
{
    static const AppLocalizations texts = localizations(AppLanguage::chinese);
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
    // "zh-Hans_CN" is cut to "zh-Hans" and then to "zh"; an empty name leaves an empty code and
    // ends in the throw.
    if (code == u"en"_s)
        return englishTexts();
    if (code == u"zh"_s)
        return chineseTexts();
    throw UnsupportedLocaleError(localeName);
}

// Any locale but a Chinese one falls back to English here, where lookupTexts() throws for a
// language it lacks.
AppLanguage languageForLocale(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese ? AppLanguage::chinese : AppLanguage::english;
}

AppLanguage currentLanguage()
{
    std::optional<AppLanguage>& setting = languageSetting();
    if (!setting)
        setting = languageForLocale(QLocale::system());
    // The first look once the application exists puts the catalogue in place.
    useAppCatalogue(*setting);
    return *setting;
}

void setCurrentLanguage(AppLanguage language)
{
    // Has to come before the write below: the comparison needs the old value, which the first call
    // takes from the system locale.
    const bool changed = currentLanguage() != language;
    languageSetting() = language;
    if (!changed)
        return;
    if (QCoreApplication::instance()) {
        // Both catalogues have to be swapped before the engines evaluate their bindings again, or
        // qsTr would fetch the old texts once more.
        useToolkitTranslations(language);
        useAppCatalogue(language);
        retranslateEngines();
    }
    // A copy, because a slot that creates a Texts object appends to the live list, which could
    // upset a loop running over it.
    const QList<Texts*> objects = liveTextObjects();
    for (Texts* object : objects)
        Q_EMIT object->languageChanged();
}

// Gives false only when the toolkit's Chinese catalogue does not load; the one installed before is
// already removed by then.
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

QString translatedText(
    AppLanguage language, const char* context, const char* source, const char* disambiguation, int count)
{
    if (language == AppLanguage::chinese) {
        // QTranslator::translate() uses the count to choose a plural form but leaves "%n" in the
        // text, so the number is put in below: 5 turns "%n minutes ago" into "5 minutes ago". A
        // negative count means a text without a number.
        const QString text = chineseCatalogue()->translate(context, source, disambiguation, count);
        if (!text.isEmpty())
            return count < 0 ? text : QString(text).replace(u"%n"_s, QString::number(count));
    }
    const QString text = QString::fromUtf8(source);
    return count < 0 ? text : QString(text).replace(u"%n"_s, QString::number(count));
}

void retranslateOnLanguageChange(QQmlEngine* engine)
{
    QList<QPointer<QQmlEngine>>& engines = followingEngines();
    // Drops the engines destroyed since the last call, so dead entries do not pile up.
    engines.removeAll(nullptr);
    if (engine && !engines.contains(engine))
        engines.append(engine);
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

// The list holds raw pointers that a language change follows, so an object must leave it before it
// is gone.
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
