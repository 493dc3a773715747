#include "platform/WindowStyling.h"

namespace {

// Linux window managers draw their own frames; there is nothing to style.
class PlainWindowStyling : public WindowStyling
{
public:
    QCoro::Task<void> initialize(bool) override { co_return; }
    QCoro::Task<void> setMaterial(Material) override { co_return; }
};

} // namespace

std::unique_ptr<WindowStyling> makeWindowStyling()
{
    return std::make_unique<PlainWindowStyling>();
}
