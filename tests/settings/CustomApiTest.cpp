// The custom API page's model and the latest request page over a temporary
// settings file and an in-memory credential store.

#include "settings/CustomApi.h"

#include "core/Helpers.h"
#include "core/Texts.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "servers/RequestInspector.h"
#include "servers/http/HttpRequest.h"
#include "servers/http/HttpResponse.h"
#include "support/FakeNavigation.h"
#include "support/TestTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every test gets its own settings file and credential store, and the pages it opens share one
// context. AppSettings is built over the store and the credentials, so both are declared before it
// and are destroyed after it.
class CustomApi : public testing::Test
{
protected:
    void SetUp() override
    {
        // Page texts follow the current language, and pathRuleDescription is compared with an
        // English sentence further down.
        setCurrentLanguage(AppLanguage::english);
        store = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*store, credentials);
        runTask(settings->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
        // The context is filled in while it can still be changed, then kept as a pointer to const,
        // so pages share it without altering it. Later changes in the tests go to the objects it
        // points to, such as http.
        auto made = std::make_shared<SettingsContext>(SettingsContext { .navigation = navigation });
        made->settings = settings.get();
        made->http = &http;
        made->addresses = SettingsAddresses::builtIn();
        context = made;
    }

    // Each call stands for one opening of the page: a fresh model over the same AppSettings. Two
    // models can be alive together, which shows whether a state belongs to the page or to the run.
    std::unique_ptr<CustomApiModel> openPage()
    {
        auto model = std::make_unique<CustomApiModel>();
        model->setContext(context);
        return model;
    }

    // Plays the next start: a second store reads the same file, while the credential store is
    // shared because it would outlive a restart. The secrets come in a step of their own, so
    // secretsRead must finish before authentication or translationAppKey is compared. The store
    // stays in a member so that it outlives the returned settings.
    std::unique_ptr<AppSettings> reread()
    {
        reopened = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        auto again = std::make_unique<AppSettings>(*reopened, credentials);
        runTask(again->loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
        runTask(again->secretsRead());
        return again;
    }

    // The raw file, used to look for secrets that must not be written there. A file that cannot be
    // opened gives an empty array.
    QByteArray fileText() const
    {
        QFile file(dir.filePath(u"prefs.ini"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<PreferencesStore> reopened;
    std::unique_ptr<AppSettings> settings;
    FakeNavigation navigation;
    std::shared_ptr<const SettingsContext> context;
    // Holds the latest exchange with the lyric interface the tests record.
    GeneralHttp http;
    QStringList& pushed = navigation.pushed;
    QStringList& links = navigation.links;
};

} // namespace

TEST_F(CustomApi, SubmittedFieldsSwitchesAndMenusRoundTripAndTheSecretsStayOutOfTheFile)
{
    auto page = openPage();
    EXPECT_TRUE(runTask(page->submitNow(u"lyricUrl"_s, u"https://lyrics.example/api"_s)));
    EXPECT_TRUE(runTask(page->submitNow(u"authentication"_s, u"Bearer auth-secret-1"_s)));
    EXPECT_TRUE(runTask(page->submitNow(u"translationAppKey"_s, u"key-secret-2"_s)));
    // The literal holds one backslash before the first comma. That escaped comma belongs to the
    // pattern, and the bare comma splits the pattern from its replacement, so the rule reads
    // "/music,old" to "/new". The stored value keeps the backslash.
    EXPECT_TRUE(runTask(page->submitNow(u"songDetailPathRegex"_s, u"/music\\,old,/new"_s)));
    // An unknown field name is refused through the result.
    EXPECT_FALSE(runTask(page->submitNow(u"noSuchField"_s, u"x"_s)));
    page->setPreferServerApi(false);
    page->setRequestArtistImage(false);
    page->setTargetLanguage(enumIndex(TargetLanguage::enUs));
    page->setTranslationType(enumIndex(TranslationType::baidu));
    EXPECT_TRUE(runTask(page->submitNow(u"translationAppId"_s, u"app-7"_s)));
    // Leaving baidu keeps its values stored.
    page->setTranslationType(enumIndex(TranslationType::none));
    EXPECT_FALSE(page->secretsInMemoryOnly());

    const QByteArray text = fileText();
    EXPECT_FALSE(text.contains("auth-secret-1")) << text.toStdString();
    EXPECT_FALSE(text.contains("key-secret-2")) << text.toStdString();
    // This check also proves that the file was read: an empty result from fileText would satisfy
    // the two absences above as well.
    EXPECT_TRUE(text.contains("lyrics.example"));

    auto again = reread();
    const CustomApiSettings& api = again->customApiSettings;
    EXPECT_EQ(api.lyricUrl, u"https://lyrics.example/api"_s);
    EXPECT_EQ(api.authentication, u"Bearer auth-secret-1"_s);
    EXPECT_EQ(api.translationAppKey, u"key-secret-2"_s);
    EXPECT_EQ(api.translationAppId, u"app-7"_s);
    EXPECT_EQ(api.songDetailPathRegex, u"/music\\,old,/new"_s);
    EXPECT_FALSE(api.preferServerApi);
    // The album cover switch was not touched, so it still has its default beside the two switches
    // turned off.
    EXPECT_TRUE(api.requestAlbumCover);
    EXPECT_FALSE(api.requestArtistImage);
    EXPECT_EQ(api.targetLanguage, TargetLanguage::enUs);
    EXPECT_EQ(api.translationType, TranslationType::none);
    EXPECT_EQ(page->pathRuleDescription(u"/music\\,old,/new"_s), u"/music,old -> /new"_s);
    // A rule of blanks only counts as no rule, and the page explains the field instead.
    EXPECT_EQ(page->pathRuleDescription(u"  "_s),
        u"After configuration, you can jump to the corresponding webpage from the song details page."_s);
}

TEST_F(CustomApi, WithoutACredentialStoreTheSecretsLastForTheRunAndThePageSaysSo)
{
    credentials.setAvailable(false);
    auto page = openPage();
    // False means that the secret was not stored, not that it was rejected: the value is in the
    // settings for this run all the same.
    EXPECT_FALSE(runTask(page->submitNow(u"authentication"_s, u"Bearer auth-secret-1"_s)));
    EXPECT_TRUE(page->secretsInMemoryOnly());
    EXPECT_EQ(settings->customApiSettings.authentication, u"Bearer auth-secret-1"_s) << "kept for this run";
    EXPECT_FALSE(fileText().contains("auth-secret-1"));
    // Another page opened in the same run says it too.
    EXPECT_TRUE(openPage()->secretsInMemoryOnly());
    credentials.setAvailable(true);
    // Submitting the same value again must still write it. If an unchanged value were skipped, the
    // secret would stay in memory only and the notice would not go away.
    EXPECT_TRUE(runTask(page->submitNow(u"authentication"_s, u"Bearer auth-secret-1"_s)));
    EXPECT_FALSE(page->secretsInMemoryOnly());
}

// sendsInClear judges an address as typed, together with the field it is for and the
// authentication already set. Nothing is submitted for the addresses themselves.
TEST_F(CustomApi, AnAddressThatWouldSendTheAuthorizationInClearAcrossTheInternetIsWarnedAbout)
{
    auto page = openPage();
    // No authentication set: a plain address carries nothing secret.
    EXPECT_FALSE(page->sendsInClear(u"lyricUrl"_s, u"http://lyrics.example/api"_s));
    // An address can carry its own secret, so a token in the query or a user and password before
    // the host is enough without any authentication set.
    EXPECT_TRUE(page->sendsInClear(u"coverUrl"_s, u"http://lyrics.example/api?token=abc"_s));
    EXPECT_TRUE(page->sendsInClear(u"songDetailUrl"_s, u"http://me:pw@music.example/"_s));
    EXPECT_TRUE(runTask(page->submitNow(u"authentication"_s, u"Bearer a"_s)));
    EXPECT_TRUE(page->sendsInClear(u"lyricUrl"_s, u"http://lyrics.example/api"_s));
    // An address without a scheme is treated like plain http.
    EXPECT_TRUE(page->sendsInClear(u"lyricConfirmUrl"_s, u"lyrics.example/api"_s));
    EXPECT_FALSE(page->sendsInClear(u"lyricUrl"_s, u"https://lyrics.example/api"_s));
    // A private network address and the loopback address do not cross the internet, so plain http
    // is accepted there even with authentication set.
    EXPECT_FALSE(page->sendsInClear(u"lyricUrl"_s, u"http://192.168.1.5:8080/api"_s));
    EXPECT_FALSE(page->sendsInClear(u"lyricUrl"_s, u"http://127.0.0.1:8080/api"_s));
    EXPECT_FALSE(page->sendsInClear(u"songDetailUrl"_s, u"http://music.example/"_s)) << "opened in the browser";
}

TEST_F(CustomApi, TheLastRequestRowAppearsFromTheNextBuildOnceARequestWasRecorded)
{
    auto page = openPage();
    EXPECT_FALSE(page->hasLastRequest());
    // Even an empty record counts as a recorded request. The open page keeps the answer it had
    // when it was built, and the page opened next finds the record.
    http.setLatestExchange(HttpExchangeRecord {});
    EXPECT_FALSE(page->hasLastRequest()) << "not while the page is open";
    auto next = openPage();
    EXPECT_TRUE(next->hasLastRequest());
    next->openLastRequest();
    EXPECT_EQ(pushed, QStringList { u"/http_info"_s });
}

TEST_F(CustomApi, TheInspectorShowsASnapshotWithCredentialsMaskedUntilRefreshed)
{
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(u"https://lyrics.example/api?title=a&token=q-secret"_s);
    // Three headers carry credentials, and Accept comes twice to show that repeated names are
    // joined on one line. The masks count the whole value: "Bearer abcdefgh" is 7 + 8 = 15
    // characters, "sid=c-secret" is 12 and "t-secret" is 8.
    request.headers = { { "Authorization", "Bearer abcdefgh" }, { "Cookie", "sid=c-secret" },
        { "X-Api-Token", "t-secret" }, { "Accept", "application/json" }, { "Accept", "text/plain" } };
    // The null response stands for a request that got no answer.
    http.setLatestExchange(exchangeRecordOf(request, nullptr));

    RequestInspectorModel inspector;
    inspector.setContext(context);
    // A request that failed before any answer: address, method and headers only.
    EXPECT_TRUE(inspector.hasRecord());
    EXPECT_EQ(inspector.method(), u"GET"_s);
    EXPECT_FALSE(inspector.url().contains(u"q-secret"_s));
    EXPECT_EQ(inspector.requestHeaders(),
        u"Authorization: •••• (15 chars)\nCookie: •••• (12 chars)\nX-Api-Token: •••• (8 chars)\n"
        u"Accept: application/json, text/plain"_s);
    EXPECT_FALSE(inspector.hasStatusCode());
    EXPECT_TRUE(inspector.responseHeaders().isEmpty());
    EXPECT_FALSE(inspector.hasBody());

    HttpResponse response;
    response.request = request;
    response.statusCode = 200;
    // A repeated credential header is masked value by value and then joined: "a=1" gives 3
    // characters and "b=22" gives 4.
    response.headers = { { "Content-Type", "text/plain" }, { "Set-Cookie", "a=1" }, { "Set-Cookie", "b=22" } };
    response.body = "[00:01.00]line";
    http.setLatestExchange(exchangeRecordOf(request, &response));
    // The inspector took its copy when the context was set, so the newer exchange in http stays
    // unseen until refresh copies again.
    EXPECT_FALSE(inspector.hasStatusCode()) << "a snapshot until Refresh";
    inspector.refresh();
    EXPECT_EQ(inspector.statusCode(), u"200"_s);
    EXPECT_EQ(inspector.responseHeaders(), u"Content-Type: text/plain\nSet-Cookie: •••• (3 chars), •••• (4 chars)"_s);
    EXPECT_EQ(inspector.body(), u"[00:01.00]line"_s);
}
