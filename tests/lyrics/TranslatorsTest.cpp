/*
 * Runs the Baidu and Google translators against the fixture's loopback server and checks the
 * requests they send, the text they read from an answer and the errors that reach the caller. A
 * test registers an answer for a path, builds a translator whose address leads to that server,
 * runs the call to its end and then reads the recorded requests or the log. Signatures are
 * recomputed outside the program, and the key is looked for wherever it must not appear. The last
 * test covers how the settings choose a translator and its address.
 */
#include "lyrics/Translators.h"
#include "lyrics/TranslationLines.h"

#include "TextServicesFixture.h"
#include "support/FakeTranslationFeedback.h"

#include <QProcess>
#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

const QString appId = u"2024app77"_s;
// Searched for as plain text in queries, the log and files, so it must be a text that does not
// occur there otherwise.
const QString appKey = u"appkey-Tr8"_s;

// The signatures as an independent implementation computes them, one per text.
QStringList pythonMd5(const QStringList& texts)
{
    // What follows the program text arrives as sys.argv[1:], so one digest is printed per text, in
    // the same order.
    QStringList arguments { u"-c"_s,
        u"import hashlib,sys\nfor t in sys.argv[1:]: print(hashlib.md5(t.encode('utf-8')).hexdigest())"_s };
    arguments += texts;
    QProcess python;
    python.start(u"python3"_s, arguments);
    // Generous: a loaded machine may take a while to start an interpreter.
    if (!python.waitForFinished(120000))
        return {};
    // The split drops the empty piece after the last line break. An interpreter that does not
    // start or finish gives an empty list instead, so callers must check the size before they
    // index.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The member http hides the fixture's method of that name, so tests here use it without
// parentheses. It can bind to services because the base class is built first.
class Translators : public TextServicesTest
{
protected:
    BaiduTranslator baidu() { return BaiduTranslator(appId, appKey, url(u"/api/trans/vip/translate"_s), http); }

    // The test's own program services hold it, with its start-up settings.
    HttpClient& http = services.generalHttp().client();
};

TEST_F(Translators, BaiduSignsEachRequestWithAFreshSaltAndNeverSendsTheKey)
{
    server.on("GET", u"/api/trans/vip/translate"_s,
        jsonAnswer(R"({"from":"zh","to":"en","trans_result":[{"src":"你好","dst":"Hello"}]})"));
    BaiduTranslator translator = baidu();

    EXPECT_EQ(runTask(translator.translate(u"你好"_s, TargetLanguage::enUs)).text, u"Hello"_s);
    // The server gives the same answer whatever the target is; only the recorded "to" value tells
    // the two calls apart.
    EXPECT_EQ(runTask(translator.translate(u"你好"_s, TargetLanguage::zhCn)).text, u"Hello"_s);

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    QStringList keys;
    for (const auto& item : requests[0].query)
        keys.append(item.first);
    // The comparison includes the order of the parameters, not just their presence.
    EXPECT_EQ(keys, (QStringList { u"q"_s, u"from"_s, u"to"_s, u"appid"_s, u"salt"_s, u"sign"_s }));
    EXPECT_EQ(requests[0].queryValue(u"from"_s), u"auto"_s);
    EXPECT_EQ(requests[0].queryValue(u"to"_s), u"en"_s);
    EXPECT_EQ(requests[1].queryValue(u"to"_s), u"zh"_s);
    QStringList signedTexts;
    for (const RecordedRequest& request : requests) {
        const QString salt = request.queryValue(u"salt"_s);
        EXPECT_EQ(salt.size(), 6);
        // The signature is the MD5 of app id, text, salt and key joined in this order, with the
        // text as plain UTF-8 and not in its URL-encoded form.
        signedTexts.append(appId + u"你好"_s + salt + appKey);
        // The key has only letters, digits and a hyphen, which URL encoding leaves alone, so a
        // search in the raw query would find it.
        EXPECT_FALSE(QString::fromUtf8(request.rawQuery).contains(appKey));
    }
    const QStringList expected = pythonMd5(signedTexts);
    // Stops here when python3 gave no digests, since the lines below index the list.
    ASSERT_EQ(expected.size(), 2);
    EXPECT_EQ(requests[0].queryValue(u"sign"_s), expected[0]);
    EXPECT_EQ(requests[1].queryValue(u"sign"_s), expected[1]);
    EXPECT_NE(requests[0].queryValue(u"salt"_s), requests[1].queryValue(u"salt"_s));
    // Both calls sign the same text and the target is not part of it, so only the salt can make
    // the signatures differ.
    EXPECT_NE(requests[0].queryValue(u"sign"_s), requests[1].queryValue(u"sign"_s));
}

// An answer of the server and a piece of text, in UTF-8, that the log must then hold.
struct FailureCase
{
    const char* name;
    ReplayAnswer answer;
    const char* logged;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class BaiduFailures : public Translators, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(BaiduFailures, AnAnswerWithoutATranslationIsAFailure)
{
    server.on("GET", u"/api/trans/vip/translate"_s, GetParam().answer);
    BaiduTranslator translator = baidu();
    EXPECT_THROW(runTask(translator.translate(u"你好"_s, TargetLanguage::enUs)), TranslationFailure) << GetParam().name;
    const QString log = logText();
    EXPECT_TRUE(log.contains(u"百度翻译请求异常："_s)) << str(log);
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().logged))) << str(log);
    EXPECT_FALSE(log.contains(appKey));
    // The search covers the fixture's folder and the home directory with their subfolders, hidden
    // files included.
    EXPECT_TRUE(filesHolding(appKey).isEmpty());
}

// The error code comes as a string in one case and as a number in another, and both must be logged
// as "error" and the code. A missing list and an empty one have different messages. Status 204 is
// a success for HTTP but still a failure here, as there is no translation in it.
INSTANTIATE_TEST_SUITE_P(Answers, BaiduFailures,
    testing::Values(FailureCase { "wrong key", jsonAnswer(R"({"error_code":"54001","error_msg":"Invalid Sign"})"),
                        "error 54001: Invalid Sign" },
        FailureCase { "quota used up", jsonAnswer(R"({"error_code":54004,"error_msg":"quota"})"), "error 54004" },
        FailureCase { "no list", jsonAnswer(R"({"from":"zh","to":"en"})"), "no trans_result" },
        FailureCase { "empty list", jsonAnswer(R"({"from":"zh","to":"en","trans_result":[]})"), "no translation" },
        FailureCase { "not json", htmlAnswer("<html>busy</html>"), "not a JSON object" },
        FailureCase { "error page", htmlAnswer("<html>oops</html>", 502), "502" },
        FailureCase { "accepted without body", ReplayAnswer { 204, {}, {} }, "status 204" }));

// Joins the real translator with translateLyrics: the error answer meets both lines, and the
// outcome is no result, an empty cache and a single message.
TEST_F(Translators, AFailingBackEndLeavesTheLyricWithoutTranslation)
{
    server.on(
        "GET", u"/api/trans/vip/translate"_s, jsonAnswer(R"({"error_code":"52003","error_msg":"UNAUTHORIZED USER"})"));
    BaiduTranslator translator = baidu();
    TranslationCache cache;
    FakeTranslationFeedback feedback;
    const std::optional<QString> result = runTask(
        translateLyrics(u"[00:01.00]一\n[00:02.00]二"_s, TargetLanguage::enUs, translator, cache, feedback, true));
    EXPECT_FALSE(result);
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_EQ(feedback.failures, QStringList { u"Translation failed"_s });
    EXPECT_TRUE(logText().contains(u"歌词API异常："_s));
}

TEST_F(Translators, GoogleAsksTheWebClientFromADetectedLanguage)
{
    // The first element lists the translated pieces, each with its translation first and the
    // source second. The pieces are joined without a separator: "你好，" and "世界" give "你好，世界".
    server.on("GET", u"/translate_a/single"_s,
        jsonAnswer(R"([[["你好，","Hello, ",null,null,10],["世界","world",null,null,10]],null,"en"])"));
    // This address ends in a slash and those in the failure test do not; both must lead to
    // /translate_a/single.
    GoogleTranslator translator(url(u"/"_s), http);

    EXPECT_EQ(runTask(translator.translate(u"Hello, world"_s, TargetLanguage::zhCn)).text, u"你好，世界"_s);
    runTask(translator.translate(u"x"_s, TargetLanguage::enUs));

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].queryValue(u"sl"_s), u"auto"_s);
    // Google is sent "zh-cn" for the target that Baidu gets as "zh".
    EXPECT_EQ(requests[0].queryValue(u"tl"_s), u"zh-cn"_s);
    EXPECT_EQ(requests[0].queryValue(u"q"_s), u"Hello, world"_s);
    EXPECT_EQ(requests[1].queryValue(u"tl"_s), u"en"_s);
}

// JSON of the wrong shape becomes a TranslationFailure, while an HTTP error status arrives as
// HttpError. The Baidu cases expect TranslationFailure even for status 502.
TEST_F(Translators, GoogleFailuresReachTheCaller)
{
    server.on("GET", u"/translate_a/single"_s, jsonAnswer(R"({"unexpected":true})"));
    GoogleTranslator translator(url(QString()), http);
    EXPECT_THROW(runTask(translator.translate(u"x"_s, TargetLanguage::zhCn)), TranslationFailure);

    // Registering the same path again puts this answer in place of the one above.
    server.on("GET", u"/translate_a/single"_s, htmlAnswer("<html>429</html>", 429));
    GoogleTranslator limited(url(QString()), http);
    EXPECT_THROW(runTask(limited.translate(u"y"_s, TargetLanguage::zhCn)), HttpError);
}

// A null pointer means that no translation is to be made. Baidu needs both id and key: a blank
// key, an absent key and an empty id each give null.
TEST_F(Translators, TranslatorForFollowsTheSettingsAndTheirAddresses)
{
    CustomApiSettings custom;
    custom.translationType = TranslationType::none;
    EXPECT_EQ(translatorFor(custom, settings->textServiceSettings, http), nullptr);
    custom.translationType = TranslationType::google;
    EXPECT_NE(
        dynamic_cast<GoogleTranslator*>(translatorFor(custom, settings->textServiceSettings, http).get()), nullptr);
    custom.translationType = TranslationType::baidu;
    custom.translationAppId = appId;
    custom.translationAppKey = u"  "_s;
    EXPECT_EQ(translatorFor(custom, settings->textServiceSettings, http), nullptr);
    custom.translationAppKey.reset();
    EXPECT_EQ(translatorFor(custom, settings->textServiceSettings, http), nullptr);
    custom.translationAppKey = appKey;
    custom.translationAppId = u""_s;
    EXPECT_EQ(translatorFor(custom, settings->textServiceSettings, http), nullptr);
    custom.translationAppId = appId;

    // The endpoint is a setting, so the chosen translator reaches loopback.
    settings->textServiceSettings.baiduTranslateUrl = url(u"/baidu"_s);
    server.on("GET", u"/baidu"_s, jsonAnswer(R"({"from":"en","to":"zh","trans_result":[{"src":"a","dst":"甲"}]})"));
    const std::unique_ptr<Translator> chosen = translatorFor(custom, settings->textServiceSettings, http);
    // An assertion that ends the test, because the next line calls through the pointer.
    ASSERT_NE(dynamic_cast<BaiduTranslator*>(chosen.get()), nullptr);
    EXPECT_EQ(runTask(chosen->translate(u"a"_s, TargetLanguage::zhCn)).text, u"甲"_s);
    // A freshly made settings object still has the public address; the change above touched only
    // the fixture's settings.
    EXPECT_EQ(TextServiceSettings {}.baiduTranslateUrl, u"https://fanyi-api.baidu.com/api/trans/vip/translate"_s);
}

} // namespace
