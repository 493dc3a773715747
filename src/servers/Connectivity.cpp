#include "servers/Connectivity.h"

namespace {

class NoNetwork final : public Connectivity
{
public:
    bool networkUsable() const override { return false; }
    bool onMobileNetwork() const override { return false; }
    QCoro::Task<void> checkServerConnection() override { co_return; }
};

} // namespace

Connectivity& Connectivity::none()
{
    static NoNetwork nothing;
    return nothing;
}
