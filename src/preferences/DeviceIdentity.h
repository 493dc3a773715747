#pragma once

#include "core/Helpers.h"

#include <QString>

#include <memory>

class MusicServerSettings;

// What a new server registry takes from this device and this build.
struct RegistryIdentity
{
    QString clientVersion;
    DeviceDescription device;

    // This machine and this build.
    static RegistryIdentity current();
};

// A registry without servers: the device's model name, model number and
// computer name, this build's version, and 24 random letters and digits as the
// device id.
std::unique_ptr<MusicServerSettings> newMusicServerSettings(const RegistryIdentity& identity);
