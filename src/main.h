#pragma once

// The two entry points of the App library. The launcher calls `appMain`; the
// desktop-lyrics overlay window runs `overlayMain` in its own process.
int appMain(int argc, char* argv[]);
int overlayMain(int argc, char* argv[]);
