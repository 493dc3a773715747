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
//   subsonic, token mode: u, v, c, s (random salt), t (md5 of password + salt)
//   subsonic, legacy mode: u, v, c, p ("enc:" + the password's UTF-8 bytes in hex)
//   navidrome: u, t, s (from the native login), f=json, v, c
HttpQuery subsonicAuthParams(const ServerCredential& credential, MusicServerType kind, bool legacy = false);

// Every key subsonicAuthParams may set.
QStringList subsonicAuthKeys();

// The keys of a star or unstar call: each of id, albumId and artistId that is set.
HttpQuery subsonicStarKeys(const ItemTarget& target);
// The one id a rating applies to: the song's, else the album's, else the artist's.
QString subsonicRatingId(const ItemTarget& target);
