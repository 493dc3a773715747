/*
 * Derives the kind and the direct mode from whatever record server() returns, and supplies a
 * shared object that has no server.
 */
#include "servers/CurrentServer.h"

#include "model/ServerConfig.h"
#include "servers/ServerKinds.h"

namespace {

class NoServer final : public CurrentServer
{
public:
    std::shared_ptr<ServerConfig> server() const override { return nullptr; }
    std::shared_ptr<MusicServerClient> client() const override { return nullptr; }
};

} // namespace

const ServerKind* CurrentServer::kind() const
{
    // Fetched once and held, so the record tested for null is the one read, and it stays alive
    // meanwhile.
    const std::shared_ptr<ServerConfig> current = server();
    return current ? &serverKind(current->serverType) : nullptr;
}

bool CurrentServer::directMode() const
{
    const std::shared_ptr<ServerConfig> current = server();
    return current && current->directMode;
}

CurrentServer& CurrentServer::none()
{
    static NoServer nothing;
    return nothing;
}
