#include "lyrics/LyricConverters.h"
#include "model/MusicServerSettings.h"
#include "servers/emby/MediaBrowserProtocol.h"

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ctime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void fillIdentity(MusicServerSettings &identity)
{
    identity.clientName = u"Tolvane"_s;
    identity.deviceName = u"Alice's Desk"_s;
    identity.deviceId = u"device-1"_s;
    identity.clientVersion = u"1.0.0"_s;
}

} // namespace

TEST(MediaBrowserAuthorization, QuotesEveryValueAndAddsTheTokenOnlyWhenThereIsOne)
{
    MusicServerSettings identity;
    fillIdentity(identity);
    EXPECT_EQ(mediabrowser::authorization(identity, std::nullopt),
              QByteArray(R"(MediaBrowser Client="Tolvane", Device="Alice's Desk", DeviceId="device-1", Version="1.0.0")"));
    EXPECT_EQ(mediabrowser::authorization(identity, u"tok"_s),
              QByteArray(R"(MediaBrowser Client="Tolvane", Device="Alice's Desk", DeviceId="device-1", Version="1.0.0", Token="tok")"));
}

TEST(MediaBrowserAuthorization, AValueCannotCloseItsQuotesOrStartAnotherHeaderLine)
{
    MusicServerSettings identity;
    fillIdentity(identity);
    identity.deviceName = u"Desk\", Token=\"stolen\r\nX-Injected: 1\\"_s;
    const QByteArray header = mediabrowser::authorization(identity, std::nullopt);
    EXPECT_EQ(header,
              QByteArray(R"(MediaBrowser Client="Tolvane", Device="Desk\", Token=\"stolenX-Injected: 1\\", DeviceId="device-1", Version="1.0.0")"));
    EXPECT_FALSE(header.contains('\r'));
    EXPECT_FALSE(header.contains('\n'));
}

TEST(MediaBrowserAuthorization, TheQueryFormCarriesTheSameIdentity)
{
    MusicServerSettings identity;
    fillIdentity(identity);
    const HttpQuery expected{{u"MediaBrowser Client"_s, u"Tolvane"_s},
                             {u"Device"_s, u"Alice's Desk"_s},
                             {u"DeviceId"_s, u"device-1"_s},
                             {u"Version"_s, u"1.0.0"_s},
                             {u"Token"_s, u"tok"_s}};
    EXPECT_EQ(mediabrowser::authorizationQuery(identity, u"tok"_s), expected);
}

struct DateCase
{
    qint64 milliseconds;
    const char *emby;
    const char *jellyfin;
};

TEST(MediaBrowserDatePlayed, IsWrittenInUtcWhateverTheLocalZone)
{
    // Summer time in the device's zone must not move the hour sent.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const DateCase cases[] = {
        {0, "19700101000000", "1970-01-01T00:00:00.000Z"},
        {1719829845123, "20240701103045", "2024-07-01T10:30:45.123Z"}, // CEST, UTC+2
        {1704067199999, "20231231235959", "2023-12-31T23:59:59.999Z"},
    };
    for (const DateCase &c : cases) {
        EXPECT_EQ(mediabrowser::embyDatePlayed(c.milliseconds), QString::fromLatin1(c.emby));
        EXPECT_EQ(mediabrowser::jellyfinDatePlayed(c.milliseconds), QString::fromLatin1(c.jellyfin));
    }
}

TEST(MediaBrowserRenameBody, HoldsEveryEditableMemberInTheServersOrder)
{
    const QByteArray body = mediabrowser::playlistRenameBody(u"Road \"trip\""_s, u"42"_s).toText();
    EXPECT_TRUE(body.startsWith(R"({"Name":"Road \"trip\"","Id":"42","OriginalTitle":"")")) << body.constData();
    EXPECT_TRUE(body.contains(R"("IndexNumber":null)"));
    EXPECT_TRUE(body.contains(R"("LockData":false,"LockedFields":[],"ProviderIds":{})"));
    EXPECT_TRUE(body.endsWith(R"("PreferredMetadataCountryCode":"","Taglines":[]})"));
    EXPECT_EQ(mediabrowser::playlistRenameBody(u"x"_s, u"1"_s).keys().size(), 36);
}

TEST(MediaBrowserLyrics, RecordedAnswersBecomeLrcLines)
{
    const QJsonArray events =
        QJsonDocument::fromJson(testenv::readFixture(u"emby/lyrics.json"_s)).object()[u"TrackEvents"].toArray();
    EXPECT_EQ(embyLyricsToLrc(events),
              u"[00:12.340] Northern rain on the window\n[60:00.123] 晴れ間が見える\n[00:00.000] "_s);

    const QJsonArray lines =
        QJsonDocument::fromJson(testenv::readFixture(u"jellyfin/lyrics.json"_s)).object()[u"Lyrics"].toArray();
    EXPECT_EQ(jellyfinLyricsToLrc(lines),
              u"[00:12.340] Northern rain on the window\n[60:00.123] 晴れ間が見える\nno time stamp"_s);

    EXPECT_EQ(embyLyricsToLrc({}), QString());
}
