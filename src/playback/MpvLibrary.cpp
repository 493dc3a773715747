/*
 * Opens libmpv at run time and fills a table of its functions, through which callers reach the
 * engine. mpvLibrary() runs load() once; load() opens the library and passes each name through
 * resolve(). The outcome, good or bad, stays in one static Loaded that later calls only read.
 */
#include "playback/MpvLibrary.h"

#include <QByteArray>

#include <dlfcn.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

struct Loaded
{
    MpvLibrary functions;
    QString error;
    bool ok = false;
};

// The pointer from dlsym is cast to the field's own type, so the compiler cannot notice a name
// paired with the wrong field. The error is written only on failure.
template<typename Function> bool resolve(void* handle, const char* name, Function& function, QString& error)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        error = QString::fromLocal8Bit(dlerror());
    return function != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // The library's file name carries the client API's major version this was built against.
    const QByteArray file = "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
    // Never closed: the engine's threads and its libraries' own state live as long as the process.
    void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds undefined functions during dlopen, so a missing dependency shows up here and
    // not at some later call.
    if (!handle) {
        loaded.error = QString::fromLocal8Bit(dlerror());
        return loaded;
    }
    MpvLibrary& f = loaded.functions;
    QString& error = loaded.error;
    // The chain stops at the first function not found, so the error stays that function's and the
    // fields after it remain null. The table is therefore usable only when ok is true.
    loaded.ok = resolve(handle, "mpv_client_api_version", f.clientApiVersion, error)
        && resolve(handle, "mpv_error_string", f.errorString, error) && resolve(handle, "mpv_create", f.create, error)
        && resolve(handle, "mpv_initialize", f.initialize, error) && resolve(handle, "mpv_destroy", f.destroy, error)
        && resolve(handle, "mpv_terminate_destroy", f.terminateDestroy, error)
        && resolve(handle, "mpv_set_option", f.setOption, error)
        && resolve(handle, "mpv_set_option_string", f.setOptionString, error)
        && resolve(handle, "mpv_command_async", f.commandAsync, error)
        && resolve(handle, "mpv_set_property_async", f.setPropertyAsync, error)
        && resolve(handle, "mpv_get_property", f.getProperty, error)
        && resolve(handle, "mpv_get_property_async", f.getPropertyAsync, error)
        && resolve(handle, "mpv_observe_property", f.observeProperty, error)
        && resolve(handle, "mpv_request_log_messages", f.requestLogMessages, error)
        && resolve(handle, "mpv_wait_event", f.waitEvent, error)
        && resolve(handle, "mpv_set_wakeup_callback", f.setWakeupCallback, error);
    return loaded;
}

} // namespace

const MpvLibrary* mpvLibrary(QString* error)
{
    static std::once_flag once;
    static Loaded loaded;
    // Threads that arrive during the first load wait for it to finish. A failed load counts as
    // done too and is not tried again.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}
