#pragma once

#include "core/Enums.h"
#include "servers/http/HttpRequest.h"

struct ItemTarget;

#include <QStringList>

class MusicServerSettings;
class ServerCredential;

// The user name and password, as Subsonic and Navidrome take them.
HttpFields subsonicLoginBody(const ServerCredential& credential, const MusicServerSettings& device);

// The authentication query of one Subsonic-interface request, built anew for
// every request and URL so that no salt is used twice.
//   token mode: u, v, c, s (random salt), t (md5 of password + salt)
//   legacy mode: u, v, c, p ("enc:" + the password's UTF-8 bytes in hex)
HttpQuery subsonicAuthParams(const ServerCredential& credential, bool legacy = false);
// The same for Navidrome, whose token and salt come from its native login:
// u, t, s, f=json, v, c.
HttpQuery navidromeAuthParams(const ServerCredential& credential);

// Every key subsonicAuthParams may set.
QStringList subsonicAuthKeys();

// The keys of a star or unstar call: each of id, albumId and artistId that is set.
HttpQuery subsonicStarKeys(const ItemTarget& target);
// The one id a rating applies to: the song's, else the album's, else the artist's.
QString subsonicRatingId(const ItemTarget& target);
