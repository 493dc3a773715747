/*
 * Implements the switch that does nothing as one shared static object, so a caller needs no null
 * check on the switch itself but must expect a null client.
 */
#include "accounts/ServerSwitch.h"

#include "servers/MusicServerClient.h"

namespace {

class NoServerSwitch final : public ServerSwitch
{
public:
    std::shared_ptr<MusicServerClient> clientFor(ServerConfig&) override { return nullptr; }
    void clearPlayback() override { }
    void forgetPreviousServer() override { }
    QCoro::Task<void> refreshServerStatus(MusicServerClient*) override { co_return; }
    void reloadHomeAndPlaylists() override { }
};

} // namespace

ServerSwitch& ServerSwitch::none()
{
    static NoServerSwitch nothing;
    return nothing;
}
