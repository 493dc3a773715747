/*
 * Provides one shared, stateless OutputDevices that lists no devices and ignores a choice, made on
 * the first none() call.
 */
#include "playback/OutputDevices.h"

namespace {

class NoOutputDevices final : public OutputDevices
{
public:
    QList<AudioOutputDevice> devices() const override { return {}; }
    QString currentDevice() const override { return QString(); }
    void use(const QString&) override { }
};

} // namespace

OutputDevices& OutputDevices::none()
{
    static NoOutputDevices nothing;
    return nothing;
}
