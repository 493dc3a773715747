/*
 * Provides an update status for callers that have no update check behind them.
 */
#include "lyrics/UpdateStatus.h"

namespace {

class NoUpdate final : public UpdateStatus
{
public:
    bool known() const override { return false; }
    bool available() const override { return false; }
    QString missingReason() const override { return QString(); }
    void openDialog() override { }
};

} // namespace

UpdateStatus& UpdateStatus::none()
{
    // One instance is created at the first call and shared afterwards.
    static NoUpdate nothing;
    return nothing;
}
