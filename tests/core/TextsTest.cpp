/*
 * Checks how a locale is turned into one of the two interface languages and how the texts shown in
 * C++ and QML follow that choice. The language in use is state shared by the tests:
 * setCurrentLanguage changes it, so a test that depends on it sets it before its first look and
 * does not rely on what an earlier test left. QML objects are created once, under English, and
 * read again after a switch. A new value therefore shows that the live binding was evaluated
 * again, not that a new object got a new text.
 */
#include "core/Texts.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

// The script and the territory must not matter: Taiwan with the traditional script gets the same
// Chinese texts as zh_CN. An unsupported locale still gets a language to show, English, and
// isSupportedLocale is what tells that fallback from a real match.
TEST(Texts, LanguageCodeAloneDecides)
{
    const struct
    {
        QLocale locale;
        AppLanguage shown;
        bool supported;
    } cases[] = {
        { QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan), AppLanguage::chinese, true },
        { QLocale(u"zh_CN"_s), AppLanguage::chinese, true },
        { QLocale(u"en_GB"_s), AppLanguage::english, true },
        { QLocale(u"fr_FR"_s), AppLanguage::english, false },
        { QLocale(u"ja_JP"_s), AppLanguage::english, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(languageForLocale(c.locale), c.shown);
        EXPECT_EQ(isSupportedLocale(c.locale), c.supported);
        // Only supported locales may be looked up here; for fr_FR or ja_JP lookupTexts throws,
        // although languageForLocale has an answer for them.
        if (c.supported) {
            EXPECT_EQ(lookupTexts(c.locale).language, c.shown);
        }
    }
    EXPECT_EQ(lookupTexts(u"zh_TW"_s).deleteSuccess, u"删除成功"_s);
    EXPECT_EQ(lookupTexts(u"en"_s).deleteSuccess, u"Delete Success"_s);
}

TEST(Texts, AskingDirectlyForAnotherLanguageIsAnErrorNamingIt)
{
    // The empty name must be refused like an unknown language, not taken as a default.
    for (const QString& name : { u"de"_s, u"fr_CA"_s, u""_s }) {
        try {
            lookupTexts(name);
            // A non-fatal failure, so the remaining names are still tried.
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const UnsupportedLocaleError& error) {
            EXPECT_NE(std::string(error.what()).find(name.toStdString()), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(lookupTexts(QLocale(QLocale::German)), UnsupportedLocaleError);
}

TEST(Texts, PickFollowsTheCurrentLanguageInCppAndQml)
{
    // The language is set before the component is created, so that the first values of its
    // bindings are known to be English.
    setCurrentLanguage(AppLanguage::english);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tolvane
        Item {
            property string toast: Texts.pick("No log file", "没有日志文件")
            property string member: Texts.deleteFailed
            property bool chinese: Texts.chinese
        }
    )",
        QUrl());
    // create() hands the object to the caller and gives null when the QML does not load; the text
    // of the error is then in the component. Declared after the engine, the object is destroyed
    // before it.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("toast").toString(), u"No log file"_s);
    EXPECT_EQ(pickText(u"Re-logging in..."_s, u"重新登录中..."_s), u"Re-logging in..."_s);

    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(pickText(u"Re-logging in..."_s, u"重新登录中..."_s), u"重新登录中..."_s);
    // This binding was set up under English, so the Chinese text can only come from a new
    // evaluation.
    EXPECT_EQ(object->property("member").toString(), u"删除失败"_s);
    EXPECT_TRUE(object->property("chinese").toBool());
    EXPECT_EQ(currentTexts().type, u"类型"_s);
}

// The toolkit's standard buttons speak the language in use too.
TEST(Texts, TheToolkitsOwnTextsFollowTheLanguage)
{
    // A lambda, so that each call looks the text up in the catalogues installed at that moment.
    // With no translation found, translate() gives back its source text, "Cancel".
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(cancel(), u"Cancel"_s);
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(cancel(), u"取消"_s) << "the toolkit's Chinese catalogue is installed";
    // Going back must also stop the Chinese catalogue from answering, or the source text would not
    // show again.
    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(cancel(), u"Cancel"_s);
}

// Interface texts are translation calls: the C++ ones read the catalogue of the
// language in use, the QML ones are evaluated again on each engine that shows
// them, whether it reaches the Texts singleton or was handed over for it.
TEST(Texts, TranslatedTextsFollowTheLanguageInCppAndQml)
{
    setCurrentLanguage(AppLanguage::english);
    // EXPECT and not ASSERT, as a fatal assertion returns without a value and this lambda has one
    // to return. A null object therefore gets out and is stopped by the ASSERT_TRUE below.
    const auto load = [](QQmlEngine& engine, const char* body) {
        auto component = std::make_unique<QQmlComponent>(&engine);
        // qsTr's context is the file's name: a screen's, so that its catalogue entries apply.
        component->setData(body, QUrl(u"file:///probe/SongListHeader.qml"_s));
        std::unique_ptr<QObject> object(component->create());
        EXPECT_TRUE(object) << component->errorString().toStdString();
        return object;
    };
    QQmlEngine withSingleton;
    const std::unique_ptr<QObject> counted = load(withSingleton, R"qml(
        import QtQuick
        import Tolvane
        Item {
            property string total: qsTr(" (Total %n)", "", 3)
            property bool chinese: Texts.chinese
        }
    )qml");
    QQmlEngine handedOver;
    // Nothing loaded into this engine imports Tolvane, so this call is what ties it to language
    // changes.
    retranslateOnLanguageChange(&handedOver);
    const std::unique_ptr<QObject> plain = load(handedOver, R"qml(
        import QtQuick
        Item { property string total: qsTr(" (Total %n)", "", 1) }
    )qml");
    ASSERT_TRUE(counted && plain);
    // The name is put in after the translation, so each language can place %1 where its sentence
    // needs it.
    const auto question = [] {
        return QCoreApplication::translate("PlaylistActions", "Are you sure you want to delete the playlist %1?")
            .arg(u"Mix"_s);
    };
    EXPECT_EQ(counted->property("total").toString(), u" (Total 3)"_s);
    EXPECT_EQ(plain->property("total").toString(), u" (Total 1)"_s);
    EXPECT_EQ(question(), u"Are you sure you want to delete the playlist Mix?"_s);

    setCurrentLanguage(AppLanguage::chinese);
    // The same two objects as before, not loaded again; the counts 3 and 1 given to qsTr must
    // survive the new evaluation.
    EXPECT_EQ(counted->property("total").toString(), u" (共3首)"_s);
    EXPECT_EQ(plain->property("total").toString(), u" (共1首)"_s);
    EXPECT_EQ(question(), u"确定要删除歌单 Mix 吗？"_s);
    // A text asked for in a given language ignores the one in use.
    EXPECT_EQ(translatedText(AppLanguage::english, "SleepTimer", "Remaining %n minutes", nullptr, 1),
        u"Remaining 1 minutes"_s);
    EXPECT_EQ(translatedText(AppLanguage::chinese, "SleepTimer", "Remaining %n minutes", nullptr, 5), u"还剩 5 分钟"_s);

    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(counted->property("total").toString(), u" (Total 3)"_s);
    EXPECT_EQ(question(), u"Are you sure you want to delete the playlist Mix?"_s);
}
