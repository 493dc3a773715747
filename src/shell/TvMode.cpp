/*
 * Supplies the shared inert TV mode, whose device question is answered with false without awaiting
 * anything.
 */
#include "shell/TvMode.h"

namespace {

class NoTvMode final : public TvMode
{
public:
    bool active() const override { return false; }
    void setActive(bool) override { }
    QCoro::Task<bool> deviceIsTv() override { co_return false; }
};

} // namespace

TvMode& TvMode::none()
{
    static NoTvMode normal;
    return normal;
}
