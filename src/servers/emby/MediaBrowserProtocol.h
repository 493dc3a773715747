#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"
#include "servers/http/HttpRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>

class MusicServerSettings;
class ServerCredential;

// The request words Emby and Jellyfin share: the "MediaBrowser" identity they
// both read, sort words, the playlist rename body, stream bit rates and the
// play date forms.
namespace mediabrowser {

// How a server reads the quoted values of the identity header.
enum class HeaderValues {
    // URL-decoded (Jellyfin): each value is written percent-encoded.
    percentEncoded,
    // As they stand (Emby): '"', ',', '\' and control characters are left out.
    withoutBreakingCharacters,
};

// The device identity (and the token, once logged in) as the servers read it:
// MediaBrowser Client="..", Device="..", DeviceId="..", Version=".."[, Token=".."].
// Values come from settings a user can edit, so each is written in the form the
// server reads back as the same value: a value can never end the quoted text
// early, add an entry or start another header line.
QByteArray authorization(const MusicServerSettings& identity, const std::optional<QString>& token, HeaderValues values);
// The same identity as query parameters, for the one request that cannot carry
// the header (the Emby subtitle stream); the first key keeps the scheme word.
HttpQuery authorizationQuery(const MusicServerSettings& identity, const std::optional<QString>& token);

// The login body both servers take.
HttpFields loginBody(const ServerCredential& credential, const MusicServerSettings& device);

// "SortBy" word of a list order.
QString sortKey(Sort sort);
QString sortOrder(bool descending);

// The full item body both servers expect when a playlist is renamed: every
// editable member, empty, besides the new name.
OrderedJson playlistRenameBody(const QString& name, const QString& playlistId);

// "audioBitRate" in bits per second; none for origin, which streams the file as it is.
std::optional<int> streamBitRate(AudioQuality quality);

// The moment of a play, always written in UTC whatever the device's time zone.
QString embyDatePlayed(qint64 millisecondsSinceEpoch); // "yyyyMMddHHmmss"
QString jellyfinDatePlayed(qint64 millisecondsSinceEpoch); // ISO-8601 with "Z"

// Whether a Jellyfin server of this version ("10.9.11") takes the user as the
// "userId" query value of its item, favourite and played routes (10.9 and
// later) rather than in a "Users/<user id>/" path. A version that cannot be
// read counts as an older server.
bool jellyfinNamesUserInQuery(const QString& version);

} // namespace mediabrowser
