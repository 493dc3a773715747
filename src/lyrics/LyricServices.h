#pragma once

#include "library/CurrentLibrary.h"
#include "preferences/CustomApiSettings.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"

#include <memory>

class AppSettings;
class HttpClient;
class LibraryRepository;
class MusicServerClient;

// What the lyric sources reach of the running program, handed in by whoever
// asks for lyrics. The services read as they are at each request; without
// settings their defaults hold.
struct LyricServices
{
    CurrentServer& server = CurrentServer::none();
    Connectivity& connectivity = Connectivity::none();
    // Where lyrics found are kept, and the song's details are read again.
    CurrentLibrary& library = CurrentLibrary::none();
    // The client of every request that does not go to a music server; it
    // outlives every request.
    HttpClient* http = nullptr;
    // "custom_api" and "ignoreEmptyLine" of the theme settings.
    const AppSettings* settings = nullptr;

    std::shared_ptr<MusicServerClient> client() const { return server.client(); }
    bool networkIsUsable() const { return connectivity.networkUsable(); }
    LibraryRepository* repository() const { return library.repository(); }
    CustomApiSettings customApiSettings() const;
    bool ignoresEmptyLines() const;
};
