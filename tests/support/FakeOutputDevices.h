#pragma once

#include "playback/OutputDevices.h"

#include <QStringList>

// The devices a test announced, and every device a screen asked for.
class FakeOutputDevices final : public OutputDevices
{
public:
    QList<AudioOutputDevice> announced;
    QString current;
    QStringList chosen;

    QList<AudioOutputDevice> devices() const override { return announced; }
    QString currentDevice() const override { return current; }
    void use(const QString& name) override { chosen.append(name); }
};
