/*
 * Builds the pieces of request that Emby and Jellyfin read alike: the identity as a header or as
 * query parameters, the login and playlist rename bodies, sort words, bit rates and play dates.
 * The functions are free of shared state, so each result depends on its arguments alone and they
 * can be called in any order. Identity values and the token are filtered or encoded before they
 * enter the header or query text. Where the two servers differ, the caller chooses, either by the
 * HeaderValues it passes or by the date function it calls.
 */
#include "servers/emby/MediaBrowserProtocol.h"

#include "model/MusicServerSettings.h"
#include "model/ServerCredential.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mediabrowser {

namespace {

// Jellyfin URL-decodes every value of the header (so '+' reads as a space) and
// knows no escape inside the quotes; its own clients percent-encode each value,
// which leaves nothing in it that could end the quotes or the header line.
// Emby's decoding is not known, so there the characters that could break the
// header are left out instead.
QString headerValue(const QString& value, HeaderValues values)
{
    // Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing: My "PC"
    // becomes My%20%22PC%22.
    if (values == HeaderValues::percentEncoded)
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // These characters are dropped, not replaced, so two values that differ only in them come
        // out the same: Desk, left is sent as Desk left.
        if (c.category() == QChar::Other_Control || c == u'"' || c == u',' || c == u'\\')
            continue;
        out.append(c);
    }
    return out;
}

// Milder than headerValue: quotes, commas and backslashes stay, because a query value has no
// quoted text around it that they could end.
QString withoutControls(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c.category() != QChar::Other_Control)
            out.append(c);
    }
    return out;
}

} // namespace

QByteArray authorization(const MusicServerSettings& identity, const std::optional<QString>& token, HeaderValues values)
{
    QString text = u"MediaBrowser Client=\""_s + headerValue(identity.clientName, values) + u"\", Device=\""_s
        + headerValue(identity.deviceName, values) + u"\", DeviceId=\""_s + headerValue(identity.deviceId, values)
        + u"\", Version=\""_s + headerValue(identity.clientVersion, values) + u'"';
    // The test is for presence, not content: a token that is set but empty still writes a Token
    // entry, while nullopt leaves the entry out.
    if (token)
        text += u", Token=\""_s + headerValue(*token, values) + u'"';
    return text.toUtf8();
}

HttpQuery authorizationQuery(const MusicServerSettings& identity, const std::optional<QString>& token)
{
    HttpQuery query {
        { u"MediaBrowser Client"_s, withoutControls(identity.clientName) },
        { u"Device"_s, withoutControls(identity.deviceName) },
        { u"DeviceId"_s, withoutControls(identity.deviceId) },
        { u"Version"_s, withoutControls(identity.clientVersion) },
    };
    if (token)
        query.append({ u"Token"_s, withoutControls(*token) });
    return query;
}

HttpFields loginBody(const ServerCredential& credential, const MusicServerSettings&)
{
    return { { u"Username"_s, credential.username }, { u"Pw"_s, credential.password } };
}

// Orders without a word of their own here (title, starTime, id) leave the switch and sort by name,
// so a caller gets a usable word for every Sort value.
QString sortKey(Sort sort)
{
    switch (sort) {
    case Sort::random:
        return u"Random"_s;
    case Sort::recentAdd:
        return u"DateCreated"_s;
    case Sort::productionYear:
        return u"PremiereDate,ProductionYear"_s;
    case Sort::recentPlay:
        return u"DatePlayed"_s;
    case Sort::oftenPlay:
        return u"PlayCount"_s;
    case Sort::album:
        return u"Album"_s;
    case Sort::artist:
        return u"Artist"_s;
    case Sort::rating:
        return u"CommunityRating"_s;
    case Sort::title:
    case Sort::starTime:
    case Sort::id:
        break;
    }
    return u"SortName"_s;
}

QString sortOrder(bool descending)
{
    return descending ? u"Descending"_s : u"Ascending"_s;
}

// Only Name and Id come from the caller. The other members are the same for every playlist, and
// each has the blank form of its kind: empty text, an empty array or object, false, or a
// default-constructed OrderedJson. Keep the kind when editing an entry.
OrderedJson playlistRenameBody(const QString& name, const QString& playlistId)
{
    const QString empty;
    const OrderedJson none;
    return OrderedJson::object({
        { u"Name"_s, name },
        { u"Id"_s, playlistId },
        { u"OriginalTitle"_s, empty },
        { u"ForcedSortName"_s, empty },
        { u"CommunityRating"_s, empty },
        { u"CriticRating"_s, empty },
        { u"IndexNumber"_s, none },
        { u"AirsBeforeSeasonNumber"_s, empty },
        { u"AirsAfterSeasonNumber"_s, empty },
        { u"AirsBeforeEpisodeNumber"_s, empty },
        { u"ParentIndexNumber"_s, none },
        { u"DisplayOrder"_s, empty },
        { u"Album"_s, empty },
        { u"AlbumArtists"_s, OrderedJson::array() },
        { u"ArtistItems"_s, OrderedJson::array() },
        { u"Overview"_s, empty },
        { u"Status"_s, empty },
        { u"AirDays"_s, OrderedJson::array() },
        { u"AirTime"_s, empty },
        { u"Genres"_s, OrderedJson::array() },
        { u"Tags"_s, OrderedJson::array() },
        { u"Studios"_s, OrderedJson::array() },
        { u"PremiereDate"_s, none },
        { u"EndDate"_s, none },
        { u"ProductionYear"_s, empty },
        { u"AspectRatio"_s, empty },
        { u"Video3DFormat"_s, empty },
        { u"OfficialRating"_s, empty },
        { u"CustomRating"_s, empty },
        { u"People"_s, OrderedJson::array() },
        { u"LockData"_s, false },
        { u"LockedFields"_s, OrderedJson::array() },
        { u"ProviderIds"_s, OrderedJson::object() },
        { u"PreferredMetadataLanguage"_s, empty },
        { u"PreferredMetadataCountryCode"_s, empty },
        { u"Taglines"_s, OrderedJson::array() },
    });
}

// Mind the names: high is the top step at 320000, above higher at 256000. Both standard and
// unknown end at 192000, so an unrecognised setting still limits the stream.
std::optional<int> streamBitRate(AudioQuality quality)
{
    switch (quality) {
    case AudioQuality::origin:
        return std::nullopt;
    case AudioQuality::high:
        return 320000;
    case AudioQuality::higher:
        return 256000;
    case AudioQuality::low:
        return 128000;
    case AudioQuality::standard:
    case AudioQuality::unknown:
        break;
    }
    return 192000;
}

// Whole seconds only, the milliseconds are cut: 1500 gives 19700101000001.
QString embyDatePlayed(qint64 millisecondsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch, QTimeZone::utc()).toString(u"yyyyMMddHHmmss"_s);
}

// Keeps the milliseconds as three digits: 1500 gives 1970-01-01T00:00:01.500Z. The Z is true only
// because the time was converted in UTC.
QString jellyfinDatePlayed(qint64 millisecondsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch, QTimeZone::utc())
               .toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)
        + u'Z';
}

bool jellyfinNamesUserInQuery(const QString& version)
{
    // Only the leading digits of each part count: "10.11.0-rc1" is 10.11.
    const QStringList parts = version.trimmed().split(u'.');
    int numbers[2] = { 0, 0 };
    for (int i = 0; i < 2; ++i) {
        if (i >= parts.size())
            return false;
        const QString& part = parts.at(i);
        qsizetype digits = 0;
        while (digits < part.size() && part.at(digits) >= u'0' && part.at(digits) <= u'9')
            ++digits;
        // A part with no leading digit leaves an empty text, which toInt refuses, so v10.9 counts
        // as unreadable. A number too large for int is refused the same way.
        bool ok = false;
        numbers[i] = part.left(digits).toInt(&ok);
        if (!ok)
            return false;
    }
    // Compared as numbers, major part first: 10.8.13 is false, 10.9 and 10.11 are true (as text,
    // 11 would sort before 9), and 11.0 is true whatever its minor part.
    return numbers[0] > 10 || (numbers[0] == 10 && numbers[1] >= 9);
}

} // namespace mediabrowser
