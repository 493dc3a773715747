#pragma once

#include "core/Events.h"

#include <QList>
#include <QString>

// The audio output devices as the player last announced them, and the choice
// of one for the player of this computer.
class OutputDevices
{
public:
    virtual ~OutputDevices() = default;

    // Empty before the player announced any.
    virtual QList<AudioOutputDevice> devices() const = 0;
    // The name of the device in use; empty before one was announced.
    virtual QString currentDevice() const = 0;
    // Asks the local player's engine for that device; nothing with another player.
    virtual void use(const QString& name) = 0;

    // One without devices.
    static OutputDevices& none();
};
