#pragma once

#include "preferences/CustomApiSettings.h"

class AppSettings;
class HttpClient;
class ImageCache;
class MusicService;

// What the cover lookup reaches of the running program, handed in by whoever
// asks for a cover. Null members read as none; each outlives every request.
struct CoverServices
{
    // The current client, its playback headers and its stream cache keys.
    MusicService* musicService = nullptr;
    // The client of every request that does not go to a music server. Without
    // it only cached images are found.
    HttpClient* http = nullptr;
    // Its "custom_api" group is read as it is at the moment of a request.
    const AppSettings* settings = nullptr;

    MusicService* music() const { return musicService; }
    CustomApiSettings customApiSettings() const;
    // The image cache in its default folder on the general client.
    ImageCache images() const;
};
