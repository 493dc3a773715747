#pragma once

#include <memory>

class AppServices;
class AudioCacheStore;
class DesktopLyricBridge;
class LyricDisplays;
class OutputDevices;
class PlayerGlobals;
class Shell;
class StorageSpace;
class ThemeControl;
class TvMode;
class UpdateStatus;

// The program's services of the settings pages that join two others: the
// shell's theme, TV mode, the update check with its dialog, the output devices
// the player announced, the lyric displays, and the caches with the song that
// plays. Made once before the settings screens and kept as long as they are.
// `players` may be null (no player, no sleep timer, no device choice); the
// desktop lyrics and the audio cache are read from their owners' slots, which
// fill later in the start.
class SettingsServices
{
public:
    SettingsServices(AppServices& services, Shell& shell, PlayerGlobals* players,
        const std::unique_ptr<DesktopLyricBridge>& desktopLyrics, const std::unique_ptr<AudioCacheStore>& audioCache);
    ~SettingsServices();
    SettingsServices(const SettingsServices&) = delete;
    SettingsServices& operator=(const SettingsServices&) = delete;

    PlayerGlobals* players() const { return m_players; }
    TvMode& tvMode() { return m_tvMode; }
    OutputDevices& outputDevices() { return *m_outputDevices; }
    UpdateStatus& update() { return *m_update; }
    ThemeControl& theme() { return *m_theme; }
    LyricDisplays& lyricDisplays() { return *m_lyricDisplays; }
    StorageSpace& storage() { return *m_storage; }

private:
    PlayerGlobals* m_players;
    TvMode& m_tvMode;
    std::unique_ptr<OutputDevices> m_outputDevices;
    std::unique_ptr<UpdateStatus> m_update;
    std::unique_ptr<ThemeControl> m_theme;
    std::unique_ptr<LyricDisplays> m_lyricDisplays;
    std::unique_ptr<StorageSpace> m_storage;
};
