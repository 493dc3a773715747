/*
 * Supplies exit steps that do nothing: the awaited ones finish at once, and one shared instance,
 * made on first use, serves every caller.
 */
#include "tv/TvExitSteps.h"

namespace {

class NoExit final : public TvExitSteps
{
public:
    QCoro::Task<void> pausePlayer() override { co_return; }
    QCoro::Task<void> saveQueue() override { co_return; }
    QCoro::Task<void> saveLibrary() override { co_return; }
    void exit(int) override { }
    void moveToBackground() override { }
};

} // namespace

TvExitSteps& TvExitSteps::none()
{
    static NoExit nothing;
    return nothing;
}
