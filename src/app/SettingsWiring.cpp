/*
 * Gathers what the settings screens need from the services, the shell and the joined settings
 * services into one context, builds the screens and has them tell their pages when playback,
 * update or theme state changes.
 */
#include "app/AppWiring.h"
#include "app/WiringShared.h"

#include "app/AppServices.h"
#include "app/SettingsServices.h"
#include "core/LogFiles.h"
#include "lyrics/UpdateCheck.h"
#include "preferences/AppSettings.h"
#include "settings/SettingsScreens.h"
#include "shell/AppViewModels.h"
#include "shell/Shell.h"

std::unique_ptr<SettingsScreens> settingsScreensForServices(
    AppServices& services, Shell& shell, SettingsServices& parts)
{
    // Designated initialisers must follow the order in which the context declares its members, so
    // a new entry goes at its declared place. The addresses are worked out once from the settings
    // as they read now; a later change does not reach them.
    SettingsContext context {
        .server = services.currentServer(),
        .prompts = shell.prompts(),
        .navigation = shell.navigation(),
        .library = services.currentLibrary(),
        .connectivity = services.connectivity(),
        .playback = services.playbackControl(),
        .tvMode = parts.tvMode(),
        .sleepTimer = shell.sleepTimer(),
        .outputDevices = parts.outputDevices(),
        .update = parts.update(),
        .theme = parts.theme(),
        .logs = LogFiles::program(),
        .lyricDisplays = parts.lyricDisplays(),
        .storage = parts.storage(),
        .settings = services.settings(),
        .bus = &services.eventBus(),
        .http = &services.generalHttp(),
        .version = services.packageInfo().version,
        .buildNumber = services.packageInfo().buildNumber,
        .addresses = SettingsAddresses::of(settingsGroup(services, &AppSettings::textServiceSettings)()),
    };
    auto screens = std::make_unique<SettingsScreens>(std::move(context));
    // A plain pointer for the connections below; ownership stays with the unique_ptr that is
    // returned.
    SettingsScreens* made = screens.get();
    // With the screens as receiver, Qt drops each of these connections when the screens are
    // destroyed, so none has to be undone by hand.
    QObject::connect(
        shell.frame()->nowPlaying(), &NowPlayingViewModel::changed, made, &SettingsScreens::tellPagesChanged);
    QObject::connect(
        shell.frame()->update(), &UpdateViewModel::latestChanged, made, &SettingsScreens::tellPagesChanged);
    QObject::connect(
        shell.frame()->themeViewModel(), &ThemeViewModel::changed, made, &SettingsScreens::tellPagesChanged);
    return screens;
}
