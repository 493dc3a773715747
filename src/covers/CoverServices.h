#pragma once

#include "preferences/CustomApiSettings.h"

#include <functional>

class HttpClient;
class ImageCache;
class MusicService;

// What the cover lookup reaches of the running program, handed in by whoever
// asks for a cover. Empty members read as none.
struct CoverServices
{
    // The current client, its playback headers and its stream cache keys.
    std::function<MusicService*()> musicService;
    // The client of every request that does not go to a music server; it
    // outlives every request. Without it only cached images are found.
    HttpClient* http = nullptr;
    // "custom_api" as it is at the moment of a request.
    std::function<CustomApiSettings()> customApi;

    MusicService* music() const { return musicService ? musicService() : nullptr; }
    CustomApiSettings customApiSettings() const { return customApi ? customApi() : CustomApiSettings::groupAbsent(); }
    // The image cache in its default folder on the general client.
    ImageCache images() const;
};
