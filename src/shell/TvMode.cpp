#include "shell/TvMode.h"

namespace {

class NeverTv final : public TvMode
{
public:
    bool active() const override { return false; }
};

} // namespace

TvMode& TvMode::none()
{
    static NeverTv nothing;
    return nothing;
}
