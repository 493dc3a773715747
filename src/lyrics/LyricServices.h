#pragma once

#include "preferences/CustomApiSettings.h"

#include <functional>

class HttpClient;
class LibraryRepository;
class MusicServerClient;

// What the lyric sources reach of the running program, handed in by whoever
// asks for lyrics. Empty members read as none: no client, no usable network,
// no library, the settings' defaults.
struct LyricServices
{
    std::function<MusicServerClient*()> currentClient;
    std::function<bool()> networkUsable;
    std::function<LibraryRepository*()> library;
    // The client of every request that does not go to a music server; it
    // outlives every request.
    HttpClient* http = nullptr;
    // "custom_api" as it is at the moment of a request.
    std::function<CustomApiSettings()> customApi;
    // "ignoreEmptyLine" of the theme settings.
    std::function<bool()> ignoreEmptyLine;

    MusicServerClient* client() const { return currentClient ? currentClient() : nullptr; }
    bool networkIsUsable() const { return networkUsable && networkUsable(); }
    CustomApiSettings customApiSettings() const { return customApi ? customApi() : CustomApiSettings::groupAbsent(); }
    bool ignoresEmptyLines() const { return !ignoreEmptyLine || ignoreEmptyLine(); }
};
