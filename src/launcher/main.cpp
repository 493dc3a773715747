#include "main.h"
#include "app/LauncherSide.h"
#include "launcher/DesktopStatusBar.h"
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
    LauncherHost launcher(
        [](EngineHost& host) { return std::make_unique<DesktopStatusBar>(&host.engine(), true, true); },
        [] { return std::make_unique<X11OverlayWindowService>(); });
    return appMain(argc, argv, &launcher);
}
