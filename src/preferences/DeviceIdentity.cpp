/*
 * Gathers the build version and device description into an identity, then copies that into a fresh
 * registry that has no servers yet.
 */
#include "preferences/DeviceIdentity.h"

#include "BuildInfo.h"
#include "model/MusicServerSettings.h"

using namespace Qt::StringLiterals;

RegistryIdentity RegistryIdentity::current()
{
    return { QString::fromLatin1(buildinfo::version), deviceDescription() };
}

std::unique_ptr<MusicServerSettings> newMusicServerSettings(const RegistryIdentity& identity)
{
    auto registry = std::make_unique<MusicServerSettings>();
    registry->clientName = u"Tolvane"_s;
    registry->clientVersion = identity.clientVersion;
    registry->device = identity.device.modelName;
    registry->osVersion = identity.device.modelNumber;
    registry->deviceName = identity.device.computerName;
    // Drawn anew on every call, so the id lasts only if the caller stores the registry.
    registry->deviceId = randomAlphanumeric(24);
    return registry;
}
