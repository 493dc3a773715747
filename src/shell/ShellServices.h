#pragma once

#include "library/CurrentLibrary.h"
#include "playback/PlaybackControl.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"

class AppSettings;

// The services of the running program the shell's models are handed. Each
// stands for nothing until given (a shell made on its own, a test), and the
// settings stay null then.
struct ShellServices
{
    CurrentServer& server = CurrentServer::none();
    CurrentLibrary& library = CurrentLibrary::none();
    Connectivity& connectivity = Connectivity::none();
    PlaybackControl& playback = PlaybackControl::none();
    AppSettings* settings = nullptr;
};
