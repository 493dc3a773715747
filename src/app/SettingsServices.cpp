/*
 * Adapts parts of the services, the shell and the playback to the small interfaces that the
 * settings pages use. Each adapter keeps references or pointers and looks the state up at the time
 * of the call, so the pages see current values without being handed new objects. SettingsServices
 * makes the adapters once and owns them; what they refer to has to outlive it. The longer jobs are
 * the two cache cleans, which run as coroutines and return the usage measured after the clean.
 */
#include "app/SettingsServices.h"

#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "lyrics/DesktopLyricBridge.h"
#include "lyrics/LyricDisplays.h"
#include "lyrics/UpdateCheck.h"
#include "lyrics/UpdateStatus.h"
#include "playback/AudioCacheStore.h"
#include "playback/OutputDevices.h"
#include "playback/PlayerGlobals.h"
#include "playback/StorageSpace.h"
#include "shell/AppViewModels.h"
#include "shell/Shell.h"
#include "shell/ThemeControl.h"
#include "shell/Toasts.h"
#include "shell/TvMode.h"

namespace {

// What the now-playing view model last heard of the player's devices; the
// choice goes to the local player.
class AnnouncedOutputDevices final : public OutputDevices
{
public:
    // The view model is kept by reference and must outlive this object; the players may be null.
    AnnouncedOutputDevices(const NowPlayingViewModel& announced, PlayerGlobals* players)
        : m_announced(announced)
        , m_players(players)
    {
    }
    QList<AudioOutputDevice> devices() const override
    {
        // Until the player has announced its devices the optional is empty, and the page gets an
        // empty list.
        return m_announced.outputDevices().value_or(QList<AudioOutputDevice> {});
    }
    QString currentDevice() const override { return m_announced.currentOutputDeviceName(); }
    // A null player is passed on as it is. The choice does not change currentDevice() here: that
    // follows the view model's next announcement.
    void use(const QString& name) override { useLocalOutputDevice(m_players, name); }

private:
    const NowPlayingViewModel& m_announced;
    PlayerGlobals* m_players;
};

// The check's view model, and the shell's dialog for it.
class ShellUpdateStatus final : public UpdateStatus
{
public:
    ShellUpdateStatus(const UpdateViewModel& check, Shell& shell)
        : m_check(check)
        , m_shell(shell)
    {
    }
    // Tells "not checked yet" from "checked, no update": available() alone could not separate the
    // two.
    bool known() const override { return m_check.latest().has_value(); }
    bool available() const override { return m_check.updateAvailable(); }
    QString missingReason() const override { return m_check.missingReason(); }
    void openDialog() override { m_shell.openUpdateDialog(); }

private:
    const UpdateViewModel& m_check;
    Shell& m_shell;
};

// Holds the slot of the desktop lyrics, not the bridge in it, so each call sees what the slot
// holds at that moment, null included.
class ServicesLyricDisplays final : public LyricDisplays
{
public:
    ServicesLyricDisplays(const AppServices& services, const std::unique_ptr<DesktopLyricBridge>& desktopLyrics)
        : m_services(services)
        , m_desktopLyrics(desktopLyrics)
    {
    }
    DesktopLyricBridge* desktopLyrics() const override { return m_desktopLyrics.get(); }
    StatusBarChannelHandler* statusBar() const override { return m_services.statusBarChannelHandler(); }
    bool appInBackground() const override { return m_services.appInBackground(); }

private:
    const AppServices& m_services;
    const std::unique_ptr<DesktopLyricBridge>& m_desktopLyrics;
};

// The audio cache once the folder step made it (nothing before), with the
// shell's loading toast while a clean runs and the song that plays kept.
class CacheStorageSpace final : public StorageSpace, private StoragePage
{
public:
    // The page interface is a private base: the cache gets this object as its page during a clean,
    // while outside callers see only StorageSpace.
    CacheStorageSpace(const std::unique_ptr<AudioCacheStore>& cache, Toasts& toasts, PlayerGlobals* players)
        : m_cache(cache)
        , m_toasts(toasts)
        , m_players(players)
    {
    }
    StorageUsage usage() const override { return m_cache ? m_cache->storageUsage() : StorageUsage {}; }
    QCoro::Task<StorageUsage> count() override
    {
        // The slot is read once into a local, so the test and the call work on the same store. It
        // has to stay alive while the count is awaited.
        AudioCacheStore* cache = m_cache.get();
        if (!cache)
            co_return StorageUsage {};
        co_return co_await cache->cacheStatistics();
    }
    QCoro::Task<StorageUsage> cleanSongs() override
    {
        AudioCacheStore* cache = m_cache.get();
        if (!cache)
            co_return StorageUsage {};
        // The song is read as the clean starts; a song that begins later is not the one passed as
        // kept. Without players there is no song to keep.
        co_await cache->clearSongCache(*this, m_players ? m_players->currentSong() : std::nullopt);
        // Read after the await, so the figures returned are those after the clean, not before it.
        co_return cache->storageUsage();
    }
    QCoro::Task<StorageUsage> cleanImages() override
    {
        AudioCacheStore* cache = m_cache.get();
        if (!cache)
            co_return StorageUsage {};
        co_await cache->clearImageCache(*this);
        co_return cache->storageUsage();
    }
    QString backgroundsFolder() const override { return m_cache ? m_cache->paths().backgroundsFolder : QString(); }

private:
    // The loading toast while a clean runs; the page reads the statistics itself.
    void showLoading(const QString& text) override { m_toasts.showLoading(text); }
    void hideLoading() override { m_toasts.hideLoading(); }
    void refresh(const StorageUsage&) override { }

    const std::unique_ptr<AudioCacheStore>& m_cache;
    Toasts& m_toasts;
    PlayerGlobals* m_players;
};

} // namespace

// The view models of the frame, the theme and the toasts are dereferenced here, so the shell must
// be complete by now. The two slots may still be empty, as only references to them are taken.
SettingsServices::SettingsServices(AppServices& services, Shell& shell, PlayerGlobals* players,
    const std::unique_ptr<DesktopLyricBridge>& desktopLyrics, const std::unique_ptr<AudioCacheStore>& audioCache)
    : m_players(players)
    , m_tvMode(shell.tvModeSwitch())
    , m_outputDevices(std::make_unique<AnnouncedOutputDevices>(*shell.frame()->nowPlaying(), players))
    , m_update(std::make_unique<ShellUpdateStatus>(*shell.frame()->update(), shell))
    , m_theme(std::make_unique<ShellThemeControl>(*shell.theme(), *shell.frame()->themeViewModel()))
    , m_lyricDisplays(std::make_unique<ServicesLyricDisplays>(services, desktopLyrics))
    , m_storage(std::make_unique<CacheStorageSpace>(audioCache, *shell.toasts(), players))
{
}

// Defined here because the header only forward-declares the held types, and unique_ptr needs them
// complete to delete them.
SettingsServices::~SettingsServices() = default;
