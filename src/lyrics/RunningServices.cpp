/*
 * Holds one process-wide set of reader functions and answers from it. Installing swaps the whole
 * set, clearing swaps in an empty one, and the running functions call their reader anew each time,
 * so an answer is only as old as the call.
 */
#include "lyrics/RunningServices.h"

namespace {

RunningServices& installed()
{
    static RunningServices services;
    return services;
}

template<typename T> T ask(const std::function<T()>& reader, T otherwise)
{
    // Calling an empty std::function would throw std::bad_function_call, so a reader that was not
    // set gives the fallback.
    return reader ? reader() : otherwise;
}

} // namespace

void installRunningServices(RunningServices services)
{
    installed() = std::move(services);
}

void clearRunningServices()
{
    installed() = RunningServices {};
}

MusicService* runningMusicService()
{
    return ask<MusicService*>(installed().musicService, nullptr);
}

LibraryRepository* runningLibraryRepository()
{
    return ask<LibraryRepository*>(installed().libraryRepository, nullptr);
}

bool runningNetworkUsable()
{
    return ask<bool>(installed().isNetworkUsable, false);
}

const AppSettings* runningSettings()
{
    return ask<const AppSettings*>(installed().settings, nullptr);
}

LibraryHooks* runningLibraryHooks()
{
    return ask<LibraryHooks*>(installed().libraryHooks, nullptr);
}

EventBus* runningEventBus()
{
    return ask<EventBus*>(installed().eventBus, nullptr);
}

QString runningBuildNumber()
{
    return ask<QString>(installed().buildNumber, QString());
}

HttpClient* runningGeneralHttp()
{
    return ask<HttpClient*>(installed().generalHttp, nullptr);
}
