#pragma once

// The two entry points of the App library. The launcher calls `appMain`; the
// desktop-lyrics overlay window runs `overlayMain` in its own process.
// `launcher`, when given, takes part in the start and in the reopening (a second start).
class LauncherSide;
int appMain(int argc, char* argv[], LauncherSide* launcher = nullptr);
int overlayMain(int argc, char* argv[]);
