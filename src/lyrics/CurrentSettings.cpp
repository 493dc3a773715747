#include "lyrics/CurrentSettings.h"

#include "core/AppServices.h"
#include "core/settings/AppSettings.h"

namespace {

const AppSettings* loadedSettings()
{
    const AppServices* services = AppServices::current();
    return services ? services->settings() : nullptr;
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
