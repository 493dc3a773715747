#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <stdexcept>

class QQmlEngine;

// Every visible text is written in English, through Qt's translation calls (qsTr in
// QML, QCoreApplication::translate or tr in C++), and its Simplified Chinese comes
// from the catalogue src/translations/tolvane_zh_CN.ts. The language code alone
// decides ("zh_TW" is Chinese); any language other than the two falls back to
// English, except when a text set is asked for directly.

enum class AppLanguage { english, chinese };

class UnsupportedLocaleError : public std::runtime_error
{
public:
    explicit UnsupportedLocaleError(const QString& locale);
};

// The text set of one language; the few texts that views read by member.
struct AppLocalizations
{
    AppLanguage language;
    QString localeName; // "en" or "zh"
    QString type;
    QString serverVersion;
    QString transcoding;
    QString cannotOpenEmailApp;
    QString wrongPassword;
    QString sentFailed;
    QString deleteFailed;
    QString deleteSuccess;
};

const AppLocalizations& englishTexts();
const AppLocalizations& chineseTexts();

// True for the language codes "en" and "zh"; region and script are ignored.
bool isSupportedLocale(const QLocale& locale);
// The text set of the locale's language; throws UnsupportedLocaleError for any
// other language.
const AppLocalizations& lookupTexts(const QLocale& locale);
const AppLocalizations& lookupTexts(const QString& localeName);
// The language the application shows for a system locale: Chinese for "zh", else English.
AppLanguage languageForLocale(const QLocale& locale);

// The process-wide language, taken from the system locale until set.
AppLanguage currentLanguage();
void setCurrentLanguage(AppLanguage language);
const AppLocalizations& currentTexts();
// The toolkit's own texts (the standard buttons of its dialogs, the menus of its
// text fields) in that language, on the running application; a language change
// swaps them. True when a catalogue was found (English needs none).
bool useToolkitTranslations(AppLanguage language);

// One text of the catalogue in the language asked for, whatever the current one:
// for the few texts made for a language given by the caller. The arguments are
// those of QCoreApplication::translate; a count replaces "%n".
QString translatedText(AppLanguage language, const char* context, const char* source,
    const char* disambiguation = nullptr, int count = -1);

// The engine's qsTr texts follow each language change from now on (the engines of
// the open windows and of the Texts singletons follow without it).
void retranslateOnLanguageChange(QQmlEngine* engine);

// Test data only: a fixture's own text in the current language. Interface texts
// are translation calls; scripts/check-texts refuses this pair in src/.
QString pickText(const QString& english, const QString& chinese);

// The language for QML layout choices (Texts.chinese, Texts.language) and the
// members above; Texts.pick is test data only, as pickText.
class Texts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool chinese READ isChinese NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString type READ type NOTIFY languageChanged)
    Q_PROPERTY(QString serverVersion READ serverVersion NOTIFY languageChanged)
    Q_PROPERTY(QString transcoding READ transcoding NOTIFY languageChanged)
    Q_PROPERTY(QString cannotOpenEmailApp READ cannotOpenEmailApp NOTIFY languageChanged)
    Q_PROPERTY(QString wrongPassword READ wrongPassword NOTIFY languageChanged)
    Q_PROPERTY(QString sentFailed READ sentFailed NOTIFY languageChanged)
    Q_PROPERTY(QString deleteFailed READ deleteFailed NOTIFY languageChanged)
    Q_PROPERTY(QString deleteSuccess READ deleteSuccess NOTIFY languageChanged)

public:
    explicit Texts(QObject* parent = nullptr);
    ~Texts() override;

    Q_INVOKABLE QString pick(const QString& english, const QString& chinese) const;

    bool isChinese() const;
    QString language() const;
    QString type() const { return currentTexts().type; }
    QString serverVersion() const { return currentTexts().serverVersion; }
    QString transcoding() const { return currentTexts().transcoding; }
    QString cannotOpenEmailApp() const { return currentTexts().cannotOpenEmailApp; }
    QString wrongPassword() const { return currentTexts().wrongPassword; }
    QString sentFailed() const { return currentTexts().sentFailed; }
    QString deleteFailed() const { return currentTexts().deleteFailed; }
    QString deleteSuccess() const { return currentTexts().deleteSuccess; }

Q_SIGNALS:
    void languageChanged();
};
