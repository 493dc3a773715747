#pragma once

// The stages the composition root builds the program in, each made from the
// ones before it: the core (AppServices) → the servers → the library → the
// playback → the screens. A stage is made whole or not at all; what is made
// after it is handed it when it is made. The start-up steps make them in
// their order (src/app/AppStartupSteps.*); a test makes the ones it needs.

#include "library/CurrentLibrary.h"
#include "library/LibraryHooks.h"

#include <memory>

class AppServices;
class AudioCacheStore;
class ConnectivitySource;
class DownloadQueue;
class LibraryDatabase;
class LibraryRepository;
class LibrarySyncService;
class MusicService;
class NetworkWatcher;
class Playback;

// The music service (one client per server) and the network watcher over the
// core's current server and settings. While it lives the core's current
// server has the music service's clients and its connectivity the watcher's
// offline flag.
class ServersStage
{
public:
    ServersStage(AppServices& core, std::shared_ptr<MusicService> music);
    ~ServersStage();
    ServersStage(const ServersStage&) = delete;
    ServersStage& operator=(const ServersStage&) = delete;

    MusicService& music() const { return *m_music; }
    NetworkWatcher& watcher() const { return *m_watcher; }

    // Follows the device's network from now on (the system's, when no source
    // is given). The network the device is on now counts as known, not as a
    // change: without it no status refresh would run until the network changed.
    void listenToNetwork(ConnectivitySource* source = nullptr);

private:
    AppServices& m_core;
    // Made first and gone last: the service's calls reach it until the end.
    std::shared_ptr<NetworkWatcher> m_watcher;
    std::shared_ptr<MusicService> m_music;
};

// The open library file, the repository on it and the synchronisation, made
// on first use. The core's current library is this one while it lives.
// `hooks` are the shell's and the playback's side of the repository; they
// outlive the stage.
class LibraryStage
{
public:
    LibraryStage(
        AppServices& core, std::shared_ptr<LibraryDatabase> database, LibraryHooks& hooks = nullLibraryHooks());
    ~LibraryStage();
    LibraryStage(const LibraryStage&) = delete;
    LibraryStage& operator=(const LibraryStage&) = delete;

    LibraryDatabase& database() const { return *m_database; }
    LibraryRepository& repository() const { return *m_repository; }
    LibrarySyncService& sync();

private:
    AppServices& m_core;
    std::shared_ptr<LibraryDatabase> m_database;
    std::unique_ptr<LibraryRepository> m_repository;
    // Declared after the repository it uses, so that it goes first.
    std::unique_ptr<LibrarySyncService> m_sync;
    // What the core's current library reads.
    std::unique_ptr<CurrentLibrary> m_current;
};

// The players and their queue on the audio cache, and the download queue
// (none when the folders could not be made); the start-up keeps all three for
// longer than the stage. The core's playback control plays through these
// players while the stage lives.
class PlaybackStage
{
public:
    PlaybackStage(AppServices& core, Playback& playback, AudioCacheStore& cache, DownloadQueue* downloads);
    ~PlaybackStage();
    PlaybackStage(const PlaybackStage&) = delete;
    PlaybackStage& operator=(const PlaybackStage&) = delete;

    Playback& playback() const { return m_playback; }
    AudioCacheStore& cache() const { return m_cache; }
    DownloadQueue* downloads() const { return m_downloads; }

private:
    AppServices& m_core;
    Playback& m_playback;
    AudioCacheStore& m_cache;
    DownloadQueue* m_downloads;
};
