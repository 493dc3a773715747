#pragma once

#include <QString>

#include <functional>

class AppSettings;
class EventBus;
class HttpClient;
class LibraryHooks;
class LibraryRepository;
class MusicService;

// What the text services and the cover views reach of the running program.
// They are free functions and objects that QML makes, with nobody to hand
// them their parts, so the composition root installs this while its services
// live; with nothing installed each reader answers null, false or "".
struct RunningServices
{
    std::function<MusicService*()> musicService;
    std::function<LibraryRepository*()> libraryRepository;
    std::function<bool()> isNetworkUsable;
    std::function<const AppSettings*()> settings;
    std::function<LibraryHooks*()> libraryHooks;
    std::function<EventBus*()> eventBus;
    std::function<QString()> buildNumber;
    // The client of every request that does not go to a music server.
    std::function<HttpClient*()> generalHttp;
};

void installRunningServices(RunningServices services);
void clearRunningServices();

MusicService* runningMusicService();
LibraryRepository* runningLibraryRepository();
bool runningNetworkUsable();
const AppSettings* runningSettings();
LibraryHooks* runningLibraryHooks();
EventBus* runningEventBus();
QString runningBuildNumber();
HttpClient* runningGeneralHttp();
