#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class AppSettings;
class Connectivity;
class LibraryRepository;
class MusicServerClient;
class UserPrompts;

// What the song-list pages ask of the current server through the library:
// none without a library or a client.
QCoro::Task<std::optional<LibraryAlbum>> fetchAlbumDetailOn(
    LibraryRepository* library, std::shared_ptr<MusicServerClient> client, QString albumId, bool force);
QCoro::Task<std::optional<LibrarySong>> fetchSongDetailOn(
    LibraryRepository* library, std::shared_ptr<MusicServerClient> client, QString songId, bool force);

// Rates an album (`rating`), or stars or unstars it (`star`), on the server;
// false after a failure, told in a toast.
QCoro::Task<bool> changeAlbumOn(std::shared_ptr<MusicServerClient> client, UserPrompts& prompts, QString albumId,
    std::optional<int> rating, std::optional<bool> star);

// Before a list streams: on a mobile network that the settings keep songs off,
// the user lifts the restriction for good, for this play, or not at all.
QCoro::Task<bool> mayStreamOn(AppSettings* settings, const Connectivity& network, UserPrompts& prompts);
