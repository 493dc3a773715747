#include "core/Texts.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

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
        if (c.supported) {
            EXPECT_EQ(lookupTexts(c.locale).language, c.shown);
        }
    }
    EXPECT_EQ(lookupTexts(u"zh_TW"_s).deleteSuccess, u"删除成功"_s);
    EXPECT_EQ(lookupTexts(u"en"_s).deleteSuccess, u"Delete Success"_s);
}

TEST(Texts, AskingDirectlyForAnotherLanguageIsAnErrorNamingIt)
{
    for (const QString& name : { u"de"_s, u"fr_CA"_s, u""_s }) {
        try {
            lookupTexts(name);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const UnsupportedLocaleError& error) {
            EXPECT_NE(std::string(error.what()).find(name.toStdString()), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(lookupTexts(QLocale(QLocale::German)), UnsupportedLocaleError);
}

TEST(Texts, PickFollowsTheCurrentLanguageInCppAndQml)
{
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
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("toast").toString(), u"No log file"_s);
    EXPECT_EQ(pickText(u"Re-logging in..."_s, u"重新登录中..."_s), u"Re-logging in..."_s);

    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(pickText(u"Re-logging in..."_s, u"重新登录中..."_s), u"重新登录中..."_s);
    EXPECT_EQ(object->property("member").toString(), u"删除失败"_s);
    EXPECT_TRUE(object->property("chinese").toBool());
    EXPECT_EQ(currentTexts().type, u"类型"_s);
}

// The toolkit's standard buttons speak the language in use too.
TEST(Texts, TheToolkitsOwnTextsFollowTheLanguage)
{
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(cancel(), u"Cancel"_s);
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(cancel(), u"取消"_s) << "the toolkit's Chinese catalogue is installed";
    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(cancel(), u"Cancel"_s);
}
