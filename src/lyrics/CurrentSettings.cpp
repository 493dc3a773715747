/*
 * Looks up the running settings anew on each call instead of keeping the pointer, so a request
 * made after the settings are loaded gets the real values and not the defaults.
 */
#include "lyrics/CurrentSettings.h"

#include "lyrics/RunningServices.h"
#include "preferences/AppSettings.h"

namespace {

const AppSettings* loadedSettings()
{
    return runningSettings();
}

} // namespace

CustomApiSettings currentCustomApiSettings()
{
    const AppSettings* settings = loadedSettings();
    return settings ? settings->customApiSettings : CustomApiSettings::groupAbsent();
}

CustomContentSettings currentCustomContentSettings()
{
    const AppSettings* settings = loadedSettings();
    return settings ? settings->customContentSettings : CustomContentSettings::groupAbsent();
}

TextServiceSettings currentTextServiceSettings()
{
    const AppSettings* settings = loadedSettings();
    return settings ? settings->textServiceSettings : TextServiceSettings::groupAbsent();
}

bool ignoreEmptyLineSetting()
{
    // A null pointer short-circuits to true before anything is dereferenced; loaded settings with
    // the switch off give false.
    const AppSettings* settings = loadedSettings();
    return !settings || settings->themeSettings.ignoreEmptyLine;
}
