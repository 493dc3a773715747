// The rules of the login flow that need no server: candidate addresses, the
// form's checks, the settings a login adjusts and the welcome page's long press.

#include "LoginHarness.h"

#include "accounts/ServerUrls.h"
#include "core/Texts.h"
#include "model/ServerConfig.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct UrlCase
{
    const char* name;
    MusicServerType kind;
    QString typed;
    QStringList urls;
};

class CandidateUrls : public testing::TestWithParam<UrlCase>
{
};

} // namespace

TEST_P(CandidateUrls, FollowTheSchemePortAndPathRulesOfTheKind)
{
    QStringList texts;
    for (const QUrl& url : buildCandidateUrls(GetParam().typed, GetParam().kind))
        texts.append(url.toString());
    EXPECT_EQ(texts, GetParam().urls);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CandidateUrls,
    testing::Values(UrlCase { "BareHostNavidrome", MusicServerType::navidrome, u"music.lan"_s,
                        { u"http://music.lan"_s, u"http://music.lan:4533"_s, u"https://music.lan"_s } },
        UrlCase { "BareHostSubsonic", MusicServerType::subsonic, u"music.lan"_s,
            { u"http://music.lan"_s, u"http://music.lan:4040"_s, u"https://music.lan"_s } },
        UrlCase { "PortJellyfin", MusicServerType::jellyfin, u"music.lan:8096"_s,
            { u"http://music.lan:8096"_s, u"https://music.lan:8096"_s } },
        UrlCase { "HttpsPathJellyfin", MusicServerType::jellyfin, u"https://music.lan/jf"_s,
            { u"https://music.lan/jf"_s, u"https://music.lan:8920"_s } },
        UrlCase { "HttpWithPortNavidrome", MusicServerType::navidrome, u"http://music.lan:4533"_s,
            { u"http://music.lan:4533"_s } },
        UrlCase { "HttpsAudioStation", MusicServerType::audioStation, u"https://nas.lan"_s,
            { u"https://nas.lan"_s, u"https://nas.lan:5001"_s } },
        UrlCase { "BareHostEmby", MusicServerType::emby, u"media.lan"_s,
            { u"http://media.lan"_s, u"http://media.lan:8096"_s, u"https://media.lan"_s,
                u"https://media.lan:8920"_s } },
        UrlCase { "PathAndQueryKeptOnlyOnTheTypedForm", MusicServerType::subsonic, u"http://music.lan/sub?x=1"_s,
            { u"http://music.lan/sub?x=1"_s, u"http://music.lan:4040"_s } },
        UrlCase { "Ipv6WithPort", MusicServerType::navidrome, u"[fd00::5]:4533"_s,
            { u"http://[fd00::5]:4533"_s, u"https://[fd00::5]:4533"_s } },
        UrlCase { "Ipv6WithoutPort", MusicServerType::plex, u"http://[fd00::5]"_s,
            { u"http://[fd00::5]"_s, u"http://[fd00::5]:32400"_s } },
        UrlCase { "HostNamedHttpSomething", MusicServerType::navidrome, u"httpd.lan:4533"_s,
            { u"http://httpd.lan:4533"_s, u"https://httpd.lan:4533"_s } },
        UrlCase {
            "UpperCaseScheme", MusicServerType::navidrome, u"HTTPS://music.lan:1"_s, { u"https://music.lan:1"_s } },
        UrlCase { "SurroundingBlanks", MusicServerType::navidrome, u"  http://music.lan:4533 "_s,
            { u"http://music.lan:4533"_s } },
        UrlCase { "OtherScheme", MusicServerType::navidrome, u"ftp://music.lan"_s, {} },
        UrlCase { "SpaceInHost", MusicServerType::navidrome, u"bad host"_s, {} },
        UrlCase { "Blank", MusicServerType::navidrome, u"   "_s, {} },
        UrlCase { "SchemeOnly", MusicServerType::navidrome, u"http://"_s, {} }),
    [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

TEST(ServerUrls, NormalisedLinesHaveASchemeAndEndWithASlash)
{
    EXPECT_EQ(normaliseServerUrl(u"music.lan:4533"_s), u"http://music.lan:4533/"_s);
    EXPECT_EQ(normaliseServerUrl(u"https://music.lan/jf/"_s), u"https://music.lan/jf/"_s);
    EXPECT_EQ(normaliseServerUrl(u"http://[::1]:4040"_s), u"http://[::1]:4040/"_s);
}

TEST(ServerUrls, UserInfoIsFoundWithAndWithoutScheme)
{
    for (const QString& text :
        { u"bob:pw@nas.lan"_s, u"http://bob@nas.lan"_s, u"https://bob:p%40w@nas.lan:1/x"_s, u"bob:p w@nas.lan"_s })
        EXPECT_TRUE(hasUserInfo(text)) << text.toStdString();
    for (const QString& text : { u"nas.lan"_s, u"http://nas.lan/a@b"_s, u"tolvane-nas"_s, u"[::1]:4533"_s })
        EXPECT_FALSE(hasUserInfo(text)) << text.toStdString();
}

TEST(LoginForm, EachKindChecksItsOwnFields)
{
    struct FormCase
    {
        MusicServerType kind;
        QString host;
        QString address;
        QString password;
        bool hostError;
        bool addressError;
        bool passwordError;
    };
    const QList<FormCase> cases {
        { MusicServerType::subsonic, {}, {}, {}, true, false, true },
        // Blanks pass the host check; the address rules refuse them later.
        { MusicServerType::navidrome, u"  "_s, {}, u"pw"_s, false, false, false },
        { MusicServerType::jellyfin, u"h"_s, {}, {}, false, false, false },
        { MusicServerType::emby, u"h"_s, {}, {}, false, false, false },
        { MusicServerType::audioStation, {}, u"   "_s, u"pw"_s, false, true, false },
        { MusicServerType::audioStation, {}, u"nas"_s, {}, false, false, true },
        { MusicServerType::plex, {}, {}, {}, false, false, true },
        { MusicServerType::subsonic, u"bob:pw@host"_s, {}, u"pw"_s, true, false, false },
        { MusicServerType::audioStation, {}, u"http://bob@nas"_s, u"pw"_s, false, true, false },
    };
    for (const FormCase& c : cases) {
        const LoginFormErrors errors = validateLoginForm(c.kind, c.host, c.address, u"alice"_s, c.password);
        const std::string label = enumName(c.kind).toStdString() + " " + c.host.toStdString() + c.address.toStdString();
        EXPECT_EQ(!errors.host.isEmpty(), c.hostError) << label;
        EXPECT_EQ(!errors.address.isEmpty(), c.addressError) << label;
        EXPECT_EQ(!errors.password.isEmpty(), c.passwordError) << label;
        EXPECT_TRUE(errors.username.isEmpty());
    }
    EXPECT_EQ(validateLoginForm(MusicServerType::plex, {}, {}, {}, u"pw"_s).username, u"Username cannot be empty"_s);
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(validateLoginForm(MusicServerType::subsonic, {}, {}, u"a"_s, u"b"_s).host, u"主机地址不能为空"_s);
    setCurrentLanguage(AppLanguage::english);
}

TEST(LoginForm, OnlyTheShownFieldsAreSubmittedAndARefusalStartsNothing)
{
    LoginHarness h;
    h.model->selectServerType(MusicServerType::plex);
    EXPECT_FALSE(h.model->showsHost());
    EXPECT_FALSE(h.model->showsAddress());
    EXPECT_FALSE(h.model->submitLoginForm(u"ignored"_s, u"ignored"_s, u"alice"_s, {}));
    EXPECT_EQ(h.model->loginState(), LoginState::idle);

    h.model->selectServerType(MusicServerType::audioStation);
    EXPECT_FALSE(h.model->showsHost());
    EXPECT_TRUE(h.model->showsAddress());
    const QVariantMap errors = h.model->validateForm({}, {}, {}, {});
    EXPECT_FALSE(errors.value(u"address"_s).toString().isEmpty());
    EXPECT_TRUE(errors.value(u"host"_s).toString().isEmpty());
}

struct DefaultsCase
{
    const char* name;
    MusicServerType kind;
    bool directMode;
    bool replacedTransform;
    std::optional<HomeSuggestionType> suggestion;
    bool incrementalSync;
};

class PostLoginDefaults : public testing::TestWithParam<DefaultsCase>
{
};

TEST_P(PostLoginDefaults, AdjustTheGroupsToTheKindOfTheNewCurrentServer)
{
    const DefaultsCase& c = GetParam();
    LoginHarness h;
    TransformSettings& transform = h.settings.transformSettings;
    transform.transcodeFormats = AudioFormat::opus;
    transform.downloadLimit = 9;
    transform.autoDownloadSongTypes = QStringList { u"starred"_s };
    transform.allowMobileStream = true;
    h.settings.personalizationSettings.homeSuggestionType
        = c.suggestion == HomeSuggestionType::song ? HomeSuggestionType::album : HomeSuggestionType::song;
    const HomeSuggestionType before = h.settings.personalizationSettings.homeSuggestionType;
    h.settings.dataFetchSettings.incrementalSync = !c.incrementalSync;

    auto server = std::make_shared<ServerConfig>(c.kind, QList<HostInfo> { HostInfo { u"http://h.invalid/"_s, true } },
        QList<ServerCredential> { ServerCredential(u"alice"_s, u"pw"_s) });
    server->directMode = c.directMode;
    h.music.clientForServer(*server);
    h.registry().registerServer(server, true);
    applyPostLoginDefaults(h.services, c.kind);

    EXPECT_EQ(transform.transcodeFormats, AudioFormat::mp3);
    EXPECT_EQ(transform.downloadLimit, c.replacedTransform ? 2 : 9);
    EXPECT_EQ(transform.allowMobileStream, !c.replacedTransform);
    if (c.replacedTransform)
        EXPECT_FALSE(transform.autoDownloadSongTypes);
    else
        EXPECT_EQ(transform.autoDownloadSongTypes, QStringList { u"starred"_s });
    EXPECT_EQ(h.settings.personalizationSettings.homeSuggestionType, c.suggestion.value_or(before));
    EXPECT_EQ(h.settings.dataFetchSettings.incrementalSync, c.incrementalSync);
    EXPECT_EQ(h.servers.previousForgotten, 1);

    // What was saved is what the groups hold.
    const QString stored = h.store.readText(TransformSettings::key).value_or(QString());
    EXPECT_TRUE(stored.contains(c.replacedTransform ? u"\"autoDownloadSongTypes\":null"_s : u"[\"starred\"]"_s))
        << stored.toStdString();
    EXPECT_TRUE(h.store.readText(DataFetchSettings::key).has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PostLoginDefaults,
    testing::Values(
        DefaultsCase { "SubsonicDirect", MusicServerType::subsonic, true, false, HomeSuggestionType::album, false },
        DefaultsCase { "SubsonicSynced", MusicServerType::subsonic, false, false, std::nullopt, false },
        DefaultsCase { "EmbyDirect", MusicServerType::emby, true, false, HomeSuggestionType::song, true },
        DefaultsCase { "JellyfinDirect", MusicServerType::jellyfin, true, false, std::nullopt, true },
        DefaultsCase { "Navidrome", MusicServerType::navidrome, false, false, std::nullopt, true },
        DefaultsCase { "AudioStation", MusicServerType::audioStation, false, true, std::nullopt, false },
        DefaultsCase { "Plex", MusicServerType::plex, true, true, std::nullopt, true }),
    [](const testing::TestParamInfo<DefaultsCase>& info) { return std::string(info.param.name); });

TEST(WelcomePage, AHeldConfirmKeySwitchesTvModeAndAShortPressExplains)
{
    LoginHarness h;
    // Enter held 1.2 s.
    EXPECT_TRUE(h.model->welcomeKeyDown(Qt::Key_Return));
    h.now = 600;
    EXPECT_TRUE(h.model->welcomeKeyDown(Qt::Key_Return)); // auto-repeat keeps the first time
    h.now = 1200;
    EXPECT_EQ(h.model->welcomeKeyUp(Qt::Key_Return), ServerLoginModel::LongPress);
    EXPECT_TRUE(h.tv.on);
    EXPECT_TRUE(h.settings.personalizationSettings.tvMode);
    EXPECT_TRUE(h.store.readText(PersonalizationSettings::key).value_or(QString()).contains(u"\"tvMode\":true"_s));
    EXPECT_EQ(h.toasts.rowCount(), 1);
    EXPECT_EQ(h.toasts.data(h.toasts.index(0), Toasts::TextRole).toString(), u"TV Mode enabled"_s);

    // A short press only explains, naming the mode it would switch to.
    h.now = 5000;
    h.model->welcomeKeyDown(Qt::Key_Enter);
    h.now = 5300;
    EXPECT_EQ(h.model->welcomeKeyUp(Qt::Key_Enter), ServerLoginModel::ShortPress);
    EXPECT_TRUE(h.tv.on);
    EXPECT_EQ(h.toasts.textToast(), u"Long press the confirm key to switch Normal Mode"_s);

    // Arrows explain too but stay with the focus handling; other keys are not handled.
    EXPECT_EQ(h.model->welcomeKeyUp(Qt::Key_Down), ServerLoginModel::HintShown);
    EXPECT_FALSE(h.model->welcomeKeyDown(Qt::Key_A));
    EXPECT_EQ(h.model->welcomeKeyUp(Qt::Key_A), ServerLoginModel::NotHandled);
}

TEST(WelcomePage, TheLongPressWaitsForTheDeviceAnswer)
{
    LoginHarness h;
    h.tv.tvDevice = true;
    ServerLoginModel tv(h.services);
    EXPECT_FALSE(tv.welcomeKeyDown(Qt::Key_Return));
    EXPECT_EQ(tv.welcomeKeyUp(Qt::Key_Return), ServerLoginModel::NotHandled);
    EXPECT_FALSE(h.tv.on);
}
