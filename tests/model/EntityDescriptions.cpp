/*
 * Turns library entities into ordered lists of field names and texts, and such a list into one
 * string, so that a test compares whole entities at once. The describe overloads pass times
 * through timeText, string lists through list and other typed fields through value, while plain
 * strings go in as they are. Expected texts start from the same overloads, by way of expectedText
 * in the header, so both sides share one order of rows. The last two functions load a recorded
 * JSON or XML answer and walk down to the items a test wants to read.
 */
#include "EntityDescriptions.h"

#include "model/EntityText.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A time within the window, both ends included, becomes "now", since its exact value changes from
// run to run. With a window from 10:00:00 to 10:00:02, a time of 10:00:01 shows as "now" and
// 10:00:03 as its UTC text. A default window has no valid start and so turns this off, which is
// what expectedText relies on.
QString timeText(const std::optional<QDateTime>& time, const ReadWindow& window)
{
    if (time && window.from.isValid() && *time >= window.from && *time <= window.to)
        return u"now"_s;
    return utcText(time);
}

// For times that are not optional: an unset one shows as "invalid", apart from the "null" of an
// empty optional. The explicit optional picks the overload above; passing the plain time would
// call this function again without end.
QString timeText(const QDateTime& time, const ReadWindow& window)
{
    return time.isValid() ? timeText(std::optional<QDateTime>(time), window) : u"invalid"_s;
}

// The type of the field picks the overload in entity_text, so the wording of numbers and absent
// values is decided there.
template<typename T> QString value(const T& v)
{
    return entity_text::text(v);
}

// Quoted, so that [""] and [] differ.
QString list(const QStringList& values)
{
    QStringList quoted;
    for (const QString& v : values)
        quoted.append(u'"' + v + u'"');
    return u'[' + quoted.join(u',') + u']';
}

} // namespace

// Converts to UTC first, so equal moments give equal texts: 10:00 at +02:00 shows as
// 08:00:00.000Z.
QString utcText(const std::optional<QDateTime>& time)
{
    if (!time)
        return u"null"_s;
    return time->toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

// The names are the keys that overrides in expectedText must match exactly. A field added to Song
// needs a row here, or tests will not notice a wrong value in it.
Fields describe(const Song& s, const ReadWindow& w)
{
    return {
        { u"serverType"_s, s.serverType },
        { u"serverId"_s, s.serverId },
        { u"sectionId"_s, s.sectionId },
        { u"id"_s, s.id },
        { u"title"_s, s.title },
        { u"album"_s, s.album },
        { u"artists"_s, list(s.artists) },
        { u"albumArtists"_s, list(s.albumArtists) },
        { u"discNumber"_s, value(s.discNumber) },
        { u"discSubtitle"_s, value(s.discSubtitle) },
        { u"track"_s, value(s.track) },
        { u"year"_s, value(s.year) },
        { u"coverArtId"_s, value(s.coverArtId) },
        { u"size"_s, value(s.size) },
        { u"contentType"_s, value(s.contentType) },
        { u"suffix"_s, value(s.suffix) },
        { u"starred"_s, timeText(s.starred, w) },
        { u"duration"_s, value(s.duration) },
        { u"bitRate"_s, value(s.bitRate) },
        { u"path"_s, value(s.path) },
        { u"playCount"_s, value(s.playCount) },
        { u"createTime"_s, timeText(s.createTime, w) },
        { u"albumId"_s, s.albumId },
        { u"artistIds"_s, list(s.artistIds) },
        { u"albumArtistIds"_s, list(s.albumArtistIds) },
        { u"type"_s, s.type },
        { u"lastPlayTime"_s, timeText(s.lastPlayTime, w) },
        { u"lyric"_s, value(s.lyric) },
        { u"rating"_s, value(s.rating) },
        { u"titleAlpha"_s, s.titleAlpha },
        { u"artistAlpha"_s, s.artistAlpha },
        { u"albumAlpha"_s, s.albumAlpha },
        { u"removeId"_s, value(s.removeId) },
        { u"albumPeak"_s, value(s.albumPeak) },
        { u"trackPeak"_s, value(s.trackPeak) },
        { u"albumGain"_s, value(s.albumGain) },
        { u"trackGain"_s, value(s.trackGain) },
        { u"mediaSourceId"_s, value(s.mediaSourceId) },
    };
}

// The creation time is named createdTime here but createTime for songs and playlists; an override
// with the other spelling ends up as an unknown field.
Fields describe(const Album& a, const ReadWindow& w)
{
    return {
        { u"serverType"_s, a.serverType },
        { u"serverId"_s, a.serverId },
        { u"sectionId"_s, a.sectionId },
        { u"id"_s, a.id },
        { u"title"_s, a.title },
        { u"artists"_s, list(a.artists) },
        { u"albumArtists"_s, list(a.albumArtists) },
        { u"year"_s, value(a.year) },
        { u"coverArtId"_s, value(a.coverArtId) },
        { u"rating"_s, value(a.rating) },
        { u"starred"_s, timeText(a.starred, w) },
        { u"duration"_s, value(a.duration) },
        { u"createdTime"_s, timeText(a.createdTime, w) },
        { u"artistIds"_s, list(a.artistIds) },
        { u"albumArtistIds"_s, list(a.albumArtistIds) },
        { u"songCount"_s, value(a.songCount) },
        { u"titleAlpha"_s, a.titleAlpha },
        { u"artistAlpha"_s, a.artistAlpha },
    };
}

// Of the similar artists only the number is shown: "null" without a list, "0" for an empty one.
// Their contents need a check of their own.
Fields describe(const Artist& a, const ReadWindow& w)
{
    return {
        { u"serverType"_s, a.serverType },
        { u"serverId"_s, a.serverId },
        { u"sectionId"_s, a.sectionId },
        { u"itemId"_s, a.itemId },
        { u"name"_s, a.name },
        { u"biography"_s, value(a.biography) },
        { u"albumCount"_s, value(a.albumCount) },
        { u"songCount"_s, value(a.songCount) },
        { u"playCount"_s, value(a.playCount) },
        { u"rating"_s, value(a.rating) },
        { u"size"_s, value(a.size) },
        { u"artistImageUrl"_s, value(a.artistImageUrl) },
        { u"indexType"_s, a.indexType },
        { u"playDate"_s, timeText(a.playDate, w) },
        { u"starred"_s, timeText(a.starred, w) },
        { u"similarArtists"_s, a.similarArtists ? QString::number(a.similarArtists->size()) : u"null"_s },
    };
}

// Playlists, like artists, name their key itemId, where songs and albums have id.
Fields describe(const Playlist& p, const ReadWindow& w)
{
    return {
        { u"serverType"_s, p.serverType },
        { u"serverId"_s, p.serverId },
        { u"sectionId"_s, p.sectionId },
        { u"itemId"_s, p.itemId },
        { u"name"_s, p.name },
        { u"songCount"_s, value(p.songCount) },
        { u"duration"_s, value(p.duration) },
        { u"rules"_s, value(p.rules) },
        { u"isPublic"_s, value(p.isPublic) },
        { u"owner"_s, p.owner },
        { u"createTime"_s, timeText(p.createTime, w) },
        { u"updateTime"_s, timeText(p.updateTime, w) },
    };
}

// A section has no server rows, so an override for serverId would show as an unknown field.
Fields describe(const MSSection& s, const ReadWindow& w)
{
    return {
        { u"key"_s, s.key },
        { u"type"_s, s.type },
        { u"title"_s, s.title },
        { u"refreshing"_s, value(s.refreshing) },
        { u"scannedAt"_s, timeText(s.scannedAt, w) },
    };
}

// Writes one line per field, such as "title: A", because gtest shows differing multi-line strings
// as a line-by-line difference.
std::string fieldsText(const Fields& fields)
{
    QString text;
    for (const auto& [name, v] : fields)
        text += name + u": "_s + v + u'\n';
    return text.toStdString();
}

// An empty path takes the root itself, which suits an answer that is a bare array. With the path
// a, b the items are those of root.a.b.
QJsonArray jsonItems(const QString& fixture, const QStringList& path)
{
    QJsonValue value = QJsonDocument::fromJson(testenv::readFixture(fixture)).isArray()
        ? QJsonValue(QJsonDocument::fromJson(testenv::readFixture(fixture)).array())
        : QJsonValue(QJsonDocument::fromJson(testenv::readFixture(fixture)).object());
    // A missing key or a value that is no object gives an undefined value, and the end result is
    // then an empty array and no error. A test that loops over the items should check their number
    // first.
    for (const QString& key : path)
        value = value.toObject().value(key);
    return value.toArray();
}

// The path starts below the root element, whose own name is not compared. Each step takes the
// first child with the name, and all children of the last element are returned, whatever they are
// called. A document that does not parse or a missing step gives an empty list.
QList<XmlElement> xmlItems(const QString& fixture, const QStringList& path)
{
    const std::optional<XmlElement> root = parseXmlDocument(testenv::readFixture(fixture));
    if (!root)
        return {};
    // Points into root, which has to stay alive until the children are returned by value.
    const XmlElement* element = &*root;
    for (const QString& name : path) {
        element = element->firstChild(name);
        if (!element)
            return {};
    }
    return element->children;
}
