#pragma once

#include <QString>

#include <mpv/client.h>

// The audio engine's functions, resolved from its library the first time one is
// needed. The library pulls in a few hundred codec, filter and output libraries;
// linking it would load every one of them before the program's first line runs.
struct MpvLibrary
{
    decltype(&::mpv_client_api_version) clientApiVersion = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_destroy) destroy = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_set_option) setOption = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_command_async) commandAsync = nullptr;
    decltype(&::mpv_set_property_async) setPropertyAsync = nullptr;
    decltype(&::mpv_get_property) getProperty = nullptr;
    decltype(&::mpv_get_property_async) getPropertyAsync = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
};

// Loads the library once per process; safe from any thread. Null when the
// library or one of its functions cannot be loaded; `error` then receives the
// loader's own text, every time it is asked.
const MpvLibrary* mpvLibrary(QString* error = nullptr);
