#include "main.h"
#include "app/LauncherSide.h"
#include "launcher/DesktopStatusBar.h"
#include "launcher/DesktopTray.h"
#include "launcher/LauncherHost.h"
#include "launcher/X11OverlayWindowService.h"

#include <cstring>

int main(int argc, char* argv[])
{
    // The overlay window is the same program started with one flag.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--overlay") == 0)
            return overlayMain(argc, argv);
    }
    // The tray item is made first; the status bar's factory runs later and finds it.
    LauncherHost launcher(
        [&launcher](
            EngineHost& host) { return std::make_unique<DesktopStatusBar>(&host.engine(), launcher.tray(), true); },
        [] { return std::make_unique<X11OverlayWindowService>(); }, [] { return std::make_unique<DesktopTray>(); });
    return appMain(argc, argv, &launcher);
}
