/*
 * Checks the text that goes to Emby and Jellyfin servers (the authorization in header and query
 * form, the played date, the playlist rename body), the version rule behind one route choice, and
 * the conversion of lyrics to LRC. The header tests fill an identity with fillIdentity, render it
 * in the form each server reads and, for awkward device names, take it apart again with
 * parsedHeader, so they compare what a server understands as well as raw text. No server is
 * contacted; the lyrics come from fixture files.
 */
#include "servers/emby/MediaBrowserProtocol.h"
#include "model/LyricConverters.h"
#include "model/MusicServerSettings.h"

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrl>

#include <ctime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void fillIdentity(MusicServerSettings& identity)
{
    identity.clientName = u"Tolvane"_s;
    identity.deviceName = u"Alice's Desk"_s;
    identity.deviceId = u"device-1"_s;
    identity.clientVersion = u"1.0.0"_s;
}

} // namespace

// The header as the servers read it, after their published rules: the scheme
// word, then Key=value entries split at commas, a value either quoted (up to the
// next quote: there is no escape) or bare (up to the next comma); Jellyfin then
// URL-decodes each value, '+' included.
QMap<QString, QString> parsedHeader(const QByteArray& header, bool urlDecoded)
{
    QMap<QString, QString> entries;
    QString text = QString::fromUtf8(header);
    if (!text.startsWith(u"MediaBrowser "_s))
        return entries;
    text = text.mid(13);
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == u' ' || text[i] == u','))
            ++i;
        const qsizetype equals = text.indexOf(u'=', i);
        if (equals < 0)
            break;
        const QString key = text.mid(i, equals - i).trimmed();
        i = equals + 1;
        QString value;
        if (i < text.size() && text[i] == u'"') {
            // A quoted value ends at the next quote even if a backslash stands before it. A quote
            // left in a device name would therefore end the value early, and the rest would be
            // read as further entries. Without a closing quote the value runs to the end of the
            // text.
            const qsizetype close = text.indexOf(u'"', i + 1);
            value = text.mid(i + 1, (close < 0 ? text.size() : close) - i - 1);
            i = close < 0 ? text.size() : close + 1;
        } else {
            const qsizetype comma = text.indexOf(u',', i);
            value = text.mid(i, (comma < 0 ? text.size() : comma) - i);
            i = comma < 0 ? text.size() : comma;
        }
        // The plus signs go first: after the percent decoding, a %2B would already be a plus and
        // would turn into a space, so C++ Box would lose both of its signs.
        if (urlDecoded)
            value = QUrl::fromPercentEncoding(value.replace(u'+', u' ').toUtf8());
        entries.insert(key, value);
    }
    return entries;
}

TEST(MediaBrowserAuthorization, AddsTheTokenOnlyWhenThereIsOne)
{
    MusicServerSettings identity;
    fillIdentity(identity);
    // As Emby and Jellyfin read the values.
    const auto emby = mediabrowser::HeaderValues::withoutBreakingCharacters;
    const auto jellyfin = mediabrowser::HeaderValues::percentEncoded;
    EXPECT_EQ(mediabrowser::authorization(identity, std::nullopt, emby),
        QByteArray(R"(MediaBrowser Client="Tolvane", Device="Alice's Desk", DeviceId="device-1", Version="1.0.0")"));
    EXPECT_EQ(mediabrowser::authorization(identity, u"tok"_s, emby),
        QByteArray(
            R"(MediaBrowser Client="Tolvane", Device="Alice's Desk", DeviceId="device-1", Version="1.0.0", Token="tok")"));
    EXPECT_EQ(mediabrowser::authorization(identity, u"tok"_s, jellyfin),
        QByteArray(
            R"(MediaBrowser Client="Tolvane", Device="Alice%27s%20Desk", DeviceId="device-1", Version="1.0.0", Token="tok")"));
}

// A device name is typed by the user: whatever it holds, the server reads the
// same four entries (and the token only when there is one).
TEST(MediaBrowserAuthorization, ADeviceNameCannotAddEntriesOrChangeAsItIsRead)
{
    const QString names[] = { u"Desk\", Token=\"stolen"_s, u"C++ Box"_s, u"a,b=c"_s, u"50% \\ off"_s,
        u"Desk\r\nX-Injected: 1"_s, u"客厅 ☕"_s, u"Token=x"_s, u"\"\""_s };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        MusicServerSettings identity;
        fillIdentity(identity);
        identity.deviceName = name;
        for (const bool jellyfin : { true, false }) {
            const mediabrowser::HeaderValues values = jellyfin ? mediabrowser::HeaderValues::percentEncoded
                                                               : mediabrowser::HeaderValues::withoutBreakingCharacters;
            for (const std::optional<QString>& token : { std::optional<QString>(), std::optional<QString>(u"tok"_s) }) {
                const QByteArray header = mediabrowser::authorization(identity, token, values);
                // A line break inside a value would end the header line, and what follows it would
                // be read as a header of its own.
                EXPECT_FALSE(header.contains('\r') || header.contains('\n'));
                const QMap<QString, QString> read = parsedHeader(header, jellyfin);
                QStringList expectedKeys { u"Client"_s, u"Device"_s, u"DeviceId"_s, u"Version"_s };
                if (token)
                    expectedKeys.append(u"Token"_s);
                // QMap::keys returns the keys in ascending order, so the expected list has to be
                // sorted before the two can be compared.
                expectedKeys.sort();
                EXPECT_EQ(read.keys(), expectedKeys) << header.toStdString();
                EXPECT_EQ(read.value(u"Token"_s), token.value_or(QString()));
                EXPECT_EQ(read.value(u"DeviceId"_s), u"device-1"_s);
                if (jellyfin) {
                    EXPECT_EQ(read.value(u"Device"_s).toStdString(), name.toStdString());
                } else {
                    // Emby reads the name without the characters that would break the header.
                    QString kept = name;
                    // For a,b=c this leaves ab=c: the equals sign may stay, since the value is
                    // quoted. The percent sign stays too, because this reading does no URL
                    // decoding.
                    kept.remove(u'"').remove(u',').remove(u'\\').remove(u'\r').remove(u'\n');
                    EXPECT_EQ(read.value(u"Device"_s).toStdString(), kept.toStdString());
                }
            }
        }
    }
}

TEST(MediaBrowserAuthorization, TheQueryFormCarriesTheSameIdentity)
{
    MusicServerSettings identity;
    fillIdentity(identity);
    const HttpQuery expected { { u"MediaBrowser Client"_s, u"Tolvane"_s }, { u"Device"_s, u"Alice's Desk"_s },
        { u"DeviceId"_s, u"device-1"_s }, { u"Version"_s, u"1.0.0"_s }, { u"Token"_s, u"tok"_s } };
    EXPECT_EQ(mediabrowser::authorizationQuery(identity, u"tok"_s), expected);
}

struct DateCase
{
    qint64 milliseconds;
    const char* emby;
    const char* jellyfin;
};

TEST(MediaBrowserDatePlayed, IsWrittenInUtcWhateverTheLocalZone)
{
    // Summer time in the device's zone must not move the hour sent.
    qputenv("TZ", "Europe/Berlin");
    // Without tzset the C library may go on using the zone it read before. The setting holds for
    // the whole process and is not put back here.
    tzset();
    // The second case is 10:30:45 in UTC but 12:30:45 in Berlin. The Emby form has no
    // milliseconds, and the last case, one millisecond before midnight, shows that they are cut
    // off and not rounded up into 2024.
    const DateCase cases[] = {
        { 0, "19700101000000", "1970-01-01T00:00:00.000Z" },
        { 1719829845123, "20240701103045", "2024-07-01T10:30:45.123Z" }, // CEST, UTC+2
        { 1704067199999, "20231231235959", "2023-12-31T23:59:59.999Z" },
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(mediabrowser::embyDatePlayed(c.milliseconds), QString::fromLatin1(c.emby));
        EXPECT_EQ(mediabrowser::jellyfinDatePlayed(c.milliseconds), QString::fromLatin1(c.jellyfin));
    }
}

TEST(MediaBrowserRoutes, JellyfinNamesTheUserInTheQueryFrom10_9On)
{
    // The parts have to be compared as numbers, since 10.10.3 is newer than 10.9 although it sorts
    // before it as text. Spaces around the version and a suffix such as -rc1 do no harm; a text
    // without a usable minor number counts as old.
    const std::pair<QString, bool> versions[] = {
        { u"10.9.0"_s, true },
        { u"10.9.11"_s, true },
        { u"10.10.3"_s, true },
        { u"10.11.0-rc1"_s, true },
        { u"11.0.0"_s, true },
        { u" 10.9.1 "_s, true },
        { u"10.8.13"_s, false },
        { u"10.8"_s, false },
        { u"9.10.0"_s, false },
        { u"10"_s, false },
        { u""_s, false },
        { u"unknown"_s, false },
    };
    for (const auto& [version, current] : versions)
        EXPECT_EQ(mediabrowser::jellyfinNamesUserInQuery(version), current) << version.toStdString();
}

TEST(MediaBrowserRenameBody, HoldsEveryEditableMemberInTheServersOrder)
{
    // Compared as text because the order of the members matters, and a QJsonObject would sort them
    // by key. The count of 36 catches a member lost between the checked stretches.
    const QByteArray body = mediabrowser::playlistRenameBody(u"Road \"trip\""_s, u"42"_s).toText();
    EXPECT_TRUE(body.startsWith(R"({"Name":"Road \"trip\"","Id":"42","OriginalTitle":"")")) << body.constData();
    EXPECT_TRUE(body.contains(R"("IndexNumber":null)"));
    EXPECT_TRUE(body.contains(R"("LockData":false,"LockedFields":[],"ProviderIds":{})"));
    EXPECT_TRUE(body.endsWith(R"("PreferredMetadataCountryCode":"","Taglines":[]})"));
    EXPECT_EQ(mediabrowser::playlistRenameBody(u"x"_s, u"1"_s).keys().size(), 36);
}

TEST(MediaBrowserLyrics, RecordedAnswersBecomeLrcLines)
{
    const QJsonArray events
        = QJsonDocument::fromJson(testenv::readFixture(u"emby/lyrics.json"_s)).object()[u"TrackEvents"].toArray();
    // Minutes are not carried over into hours, so a line one hour in is stamped 60:00. Line breaks
    // stand between the lines and not after the last one.
    EXPECT_EQ(embyLyricsToLrc(events),
        u"[00:12.340] Northern rain on the window\n[60:00.123] 晴れ間が見える\n[00:00.000] "_s);

    const QJsonArray lines
        = QJsonDocument::fromJson(testenv::readFixture(u"jellyfin/lyrics.json"_s)).object()[u"Lyrics"].toArray();
    EXPECT_EQ(jellyfinLyricsToLrc(lines),
        u"[00:12.340] Northern rain on the window\n[60:00.123] 晴れ間が見える\nno time stamp"_s);

    EXPECT_EQ(embyLyricsToLrc({}), QString());
}
