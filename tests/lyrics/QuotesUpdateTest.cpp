/*
 * Covers fetching a short quote and checking for an update, from the raw answer to what the user
 * is shown. The update check runs from the manifest address through reading the JSON and comparing
 * builds to the model, which then tells the latest version, whether it is on offer, or why nothing
 * is known. Reading, comparing and the dialog texts are plain functions and are tested without a
 * server; the rest goes through the replaying one.
 */
#include "lyrics/Quotes.h"
#include "lyrics/UpdateCheck.h"

#include "TextServicesFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

class Quotes : public TextServicesTest
{
protected:
    void SetUp() override
    {
        TextServicesTest::SetUp();
        settings->textServiceSettings.hitokotoUrl = url(u"/"_s);
    }
};

TEST_F(Quotes, AsksForThePickedTypesAndReadsTheQuote)
{
    server.on("GET", u"/"_s, jsonAnswer(R"({"id":1,"hitokoto":"山高水长","type":"a"})"));
    settings->customContentSettings.hitokotoForList = QStringList { u"a"_s, u"d"_s };
    const std::optional<QString> quote = runTask(fetchHitokoto(
        http(), settings->textServiceSettings.hitokotoUrl, *settings->customContentSettings.hitokotoForList));

    EXPECT_EQ(quote, u"山高水长"_s);
    // Compares the raw query, so order counts: each picked type gets a "c" of its own, followed by
    // the fixed parameters.
    EXPECT_EQ(
        QString::fromUtf8(server.requests().value(0).rawQuery), u"c=a&c=d&encode=json&charset=utf-8&max_length=15"_s);

    server.clearRequests();
    runTask(fetchHitokoto(http(), settings->textServiceSettings.hitokotoUrl, {}));
    // With no type picked, the key is still sent, once and empty.
    EXPECT_EQ(QString::fromUtf8(server.requests().value(0).rawQuery), u"c=&encode=json&charset=utf-8&max_length=15"_s);
}

TEST_F(Quotes, FailuresGiveNone)
{
    // A missing quote, a number in its place, an error status and a body that is no JSON all end
    // the same way, as no value and not as an empty text.
    for (const ReplayAnswer& answer : { jsonAnswer(R"({"from":"x"})"), jsonAnswer(R"({"hitokoto":12})"),
             htmlAnswer("<html>503</html>", 503), jsonAnswer("not json") }) {
        server.on("GET", u"/"_s, answer);
        EXPECT_FALSE(runTask(fetchHitokoto(http(), settings->textServiceSettings.hitokotoUrl, { u"a"_s })));
    }
}

struct ManifestCase
{
    // Only printed when a case fails, to tell which body it was.
    const char* name;
    QByteArray body;
    bool valid;
};

class Manifests : public testing::TestWithParam<ManifestCase>
{
};

TEST_P(Manifests, NeedEveryKeyInItsType)
{
    const std::optional<UpdateInfo> info = updateInfoFromJson(QJsonDocument::fromJson(GetParam().body).object());
    EXPECT_EQ(info.has_value(), GetParam().valid) << GetParam().name;
}

// Each refused body breaks a single rule, so it fails for that reason alone. 12.5 and 1e300 are
// proper JSON numbers but no usable build number: one has a fraction, the other is far beyond an
// integer's range. A note that is not text voids the whole manifest.
INSTANTIATE_TEST_SUITE_P(Bodies, Manifests,
    testing::Values(
        ManifestCase { "complete", R"({"version":"1.2","build":12,"updateAt":"x","list":["a"],"enList":["b"]})", true },
        ManifestCase {
            "build as text", R"({"version":"1.2","build":"12","updateAt":"x","list":[],"enList":[]})", false },
        ManifestCase {
            "fractional build", R"({"version":"1.2","build":12.5,"updateAt":"x","list":[],"enList":[]})", false },
        ManifestCase { "huge build", R"({"version":"1.2","build":1e300,"updateAt":"x","list":[],"enList":[]})", false },
        ManifestCase { "no updateAt", R"({"version":"1.2","build":12,"list":[],"enList":[]})", false },
        ManifestCase {
            "note not text", R"({"version":"1.2","build":12,"updateAt":"x","list":[1],"enList":[]})", false },
        ManifestCase { "no enList", R"({"version":"1.2","build":12,"updateAt":"x","list":[]})", false }));

TEST(UpdateOffer, NeedsARunningBuildOfAtLeastOneBelowTheManifest)
{
    // Version, build, Chinese notes, English notes, in that order.
    const UpdateInfo info { u"2.0"_s, 20, {}, {} };
    EXPECT_TRUE(isUpdateAvailable(info, u"19"_s));
    // The running build arrives as text and is compared as a number with 20. 19 is lower and gets
    // the offer; 20 is equal and does not. 0 is lower too but counts as no real build, and "1.0.3"
    // is not a whole number.
    EXPECT_FALSE(isUpdateAvailable(info, u"20"_s));
    EXPECT_FALSE(isUpdateAvailable(info, u"0"_s));
    EXPECT_FALSE(isUpdateAvailable(info, u"1.0.3"_s));
    EXPECT_FALSE(isUpdateAvailable(std::nullopt, u"19"_s));
}

TEST(UpdateDialog, ShowsTheNotesOfTheLanguage)
{
    const UpdateInfo info { u"2.0"_s, 20, { u"修复"_s }, { u"Fixes"_s, u"Speed"_s } };
    const UpdateDialogTexts english = updateDialogTexts(info, AppLanguage::english);
    EXPECT_EQ(english.title, u"Latest version is 2.0(20)"_s);
    EXPECT_EQ(english.heading, u"Update content:"_s);
    // Each note gets its own dash. The one Chinese note must not appear among them.
    EXPECT_EQ(english.notes, (QStringList { u"- Fixes"_s, u"- Speed"_s }));
    EXPECT_EQ(english.confirm, u"Go to download page"_s);
    // The Chinese list is empty and the English one is not: the notes stay empty and are not
    // borrowed from the other language.
    const UpdateDialogTexts chinese
        = updateDialogTexts(UpdateInfo { u"2.0"_s, 20, {}, { u"x"_s } }, AppLanguage::chinese);
    EXPECT_EQ(chinese.title, u"最新版本: 2.0(20)"_s);
    EXPECT_EQ(chinese.heading, u"更新内容:"_s);
    EXPECT_TRUE(chinese.notes.isEmpty());
    EXPECT_EQ(chinese.confirm, u"前往下载页"_s);
}

class UpdateCheck : public TextServicesTest
{
protected:
    // Hands out pointers to what the fixture owns, so a model made from them must not outlive the
    // test.
    UpdateViewModel::Sources sources() { return { &http(), settings.get() }; }
};

TEST_F(UpdateCheck, FetchesTheManifestOncePerRunAndLogsTheVersion)
{
    settings->textServiceSettings.updateManifestUrl = url(u"/tolvane/latest_version.json"_s);
    server.on("GET", u"/tolvane/latest_version.json"_s,
        jsonAnswer(R"({"version":"3.1","build":31,"updateAt":"2024","list":["新"],"enList":["New"]})"));
    UpdateViewModel model(sources());
    model.setRunningBuild(u"30"_s);
    // Before the first check the model explains why it knows nothing yet; after a successful one
    // the reason is empty.
    EXPECT_EQ(model.missingReason(), u"Updates are checked after the first connection to a server"_s);
    runTask(model.checkForUpdates());
    // The second call has to finish without a request, which the count of one below proves.
    runTask(model.checkForUpdates());
    EXPECT_EQ(model.missingReason(), QString());

    EXPECT_EQ(server.requests().size(), 1);
    ASSERT_TRUE(model.latest());
    EXPECT_EQ(model.latest()->build, 31);
    // The running build was set to 30 and the manifest names 31.
    EXPECT_TRUE(model.updateAvailable());
    EXPECT_TRUE(logText().contains(u"最新版本: 3.1"_s));
}

TEST_F(UpdateCheck, AFailedCheckOffersNothing)
{
    settings->textServiceSettings.updateManifestUrl = url(u"/m.json"_s);
    server.on("GET", u"/m.json"_s, htmlAnswer("<html>gone</html>", 404));
    UpdateViewModel model(sources());
    // Low enough that nearly any manifest would be an offer, so its absence comes from the failed
    // request.
    model.setRunningBuild(u"1"_s);
    runTask(model.checkForUpdates());
    EXPECT_FALSE(model.latest());
    EXPECT_FALSE(model.updateAvailable());
    EXPECT_EQ(model.missingReason(), u"The update information could not be read"_s);
    EXPECT_TRUE(logText().contains(u"最新版本: null"_s));
}

TEST_F(UpdateCheck, WithoutAManifestAddressNothingIsAsked)
{
    UpdateViewModel model(sources());
    // No address was set, so the check ends before the network, with its own reason and a single
    // log line.
    runTask(model.checkForUpdates());
    EXPECT_FALSE(model.latest());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(model.missingReason(), u"No update address is set for this build"_s);
    EXPECT_EQ(logText().count(u"跳过更新检查"_s), 1);
}

} // namespace
