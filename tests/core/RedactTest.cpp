#include "core/Redact.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
struct RedactCase
{
    const char* name;
    QString text;
    QString expected;
};

class RedactText : public testing::TestWithParam<RedactCase>
{
};
} // namespace

TEST_P(RedactText, MasksCredentialsAndKeepsTheRest)
{
    EXPECT_EQ(redact(GetParam().text).toStdString(), GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, RedactText,
    testing::Values(
        RedactCase { "subsonicToken",
            u"Error transferring http://h:4040/rest/ping.view?u=alice&t=abc123&s=salt&v=1.15.0&c=x - server replied: Not Found"_s,
            u"Error transferring http://h:4040/rest/ping.view?u=***&t=***&s=***&v=1.15.0&c=x - server replied: Not Found"_s },
        RedactCase { "subsonicPassword", u"GET https://m.example/rest/getSong?id=7&p=enc:736563726574"_s,
            u"GET https://m.example/rest/getSong?id=7&p=***"_s },
        RedactCase { "userInfoWithAtInPassword", u"connect to https://bob:p@ss@nas.local:5001/webapi/auth.cgi failed"_s,
            u"connect to https://nas.local:5001/webapi/auth.cgi failed"_s },
        RedactCase { "plexAndEmbyKeys",
            u"http://p:32400/library?X-Plex-Token=zz9&x=1 and http://e/Audio/1/stream?api_key=k1#frag"_s,
            u"http://p:32400/library?X-Plex-Token=***&x=1 and http://e/Audio/1/stream?api_key=***#frag"_s },
        RedactCase { "audioStationSidAndKeyCase", u"'http://n/webapi/a.cgi?_sid=S1&TOKEN=T2'"_s,
            u"'http://n/webapi/a.cgi?_sid=***&TOKEN=***'"_s },
        RedactCase { "similarKeysStay", u"http://h/x?sort=name&size=2&type=a&user=bob"_s,
            u"http://h/x?sort=name&size=2&type=a&user=bob"_s },
        RedactCase { "relativeUrl", u"rest/stream.view?id=1&u=a&p=b"_s, u"rest/stream.view?id=1&u=***&p=***"_s },
        RedactCase { "headerLines",
            u"Authorization: MediaBrowser Client=\"T\", Token=\"abc\"\nx-nd-authorization: Bearer q\ncookie: id=1\nAccept: */*"_s,
            u"Authorization: ***\nx-nd-authorization: ***\ncookie: ***\nAccept: */*"_s },
        RedactCase { "embyAuthorizationHeader", u"X-Emby-Authorization: MediaBrowser Token=\"t\""_s,
            u"X-Emby-Authorization: ***"_s },
        RedactCase { "jsonHeaderDump", u"{\"Accept\": \"*/*\",\n \"X-Plex-Token\": \"abc\"}"_s,
            u"{\"Accept\": \"*/*\",\n \"X-Plex-Token\": ***"_s },
        RedactCase {
            "plainText", u"应用初始化完毕 at 12:00, user@host stays"_s, u"应用初始化完毕 at 12:00, user@host stays"_s },
        RedactCase { "plexCoverUrl",
            u"http://p:32400/photo/:/transcode?width=600&url=%2Flibrary%2Fmetadata%2F7%2Fthumb%2F1%3FX-Plex-Token%3DSECRET&X-Plex-Token=SECRET"_s,
            u"http://p:32400/photo/:/transcode?width=600&url=%2Flibrary%2Fmetadata%2F7%2Fthumb%2F1%3FX-Plex-Token%3D***&X-Plex-Token=***"_s },
        RedactCase { "subsonicStreamInsideAnotherUrl",
            u"http://proxy/play?src=http%3A%2F%2Fh%2Frest%2Fstream%3Fid%3D1%26u%3Dalice%26t%3DT0K%26s%3DSa1t%26v%3D1.15.0&x=1"_s,
            u"http://proxy/play?src=http%3A%2F%2Fh%2Frest%2Fstream%3Fid%3D1%26u%3D***%26t%3D***%26s%3D***%26v%3D1.15.0&x=1"_s },
        RedactCase { "encodedTwice", u"http://a/?next=http%253A%252F%252Fh%252Fx%253Fp%253Denc%253A73%2526id%253D1"_s,
            u"http://a/?next=http%253A%252F%252Fh%252Fx%253Fp%253D***%2526id%253D1"_s },
        RedactCase { "empty", QString(), QString() }),
    [](const testing::TestParamInfo<RedactCase>& info) { return std::string(info.param.name); });

TEST(Redact, UrlLosesUserInfoAndSecretQueryValues)
{
    const QUrl url(u"https://alice:secret@music.local:8096/Items?api_key=K&Fields=Path&t=T"_s);
    const QString shown = redactUrl(url);
    EXPECT_EQ(shown.toStdString(), "https://music.local:8096/Items?api_key=***&Fields=Path&t=***");
    EXPECT_FALSE(shown.contains(u"secret"_s));
    EXPECT_EQ(redactUrl(QUrl(u"http://h/a"_s)).toStdString(), "http://h/a");
}

TEST(Redact, UrlLosesTheSecretsOfTheUrlsItCarries)
{
    const QUrl urls[] = {
        QUrl(
            u"http://p:32400/photo/:/transcode?width=600&url=%2Flibrary%2Fthumb%3FX-Plex-Token%3DSECRET&X-Plex-Token=SECRET"_s),
        QUrl(u"http://proxy/play?src=http%3A%2F%2Fh%2Frest%2Fstream%3Fid%3D1%26u%3Dalice%26p%3Denc%3ASECRET"_s),
    };
    for (const QUrl& url : urls) {
        const QString shown = redactUrl(url);
        EXPECT_FALSE(shown.contains(u"SECRET"_s)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(u"alice"_s)) << shown.toStdString();
    }
}

TEST(Redact, HeaderValuesByCaseInsensitiveName)
{
    const struct
    {
        QByteArray name;
        bool secret;
    } cases[] = {
        { "Authorization", true },
        { "authorization", true },
        { "COOKIE", true },
        { "Set-Cookie", true },
        { "X-Emby-Token", true },
        { "x-plex-token", true },
        { "X-ND-Authorization", true },
        { "X-Emby-Authorization", true },
        { "Accept", false },
        { "X-Plex-Client-Identifier", false },
        { "x-nd-client-unique-id", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(redactHeaderValue(c.name, "v4lue"), c.secret ? QByteArray("***") : QByteArray("v4lue"));
    }
}
