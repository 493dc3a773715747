#pragma once

#include "lyrics/UpdateStatus.h"

// An update check with the result a test set, counting the dialogs opened.
class FakeUpdateStatus final : public UpdateStatus
{
public:
    bool latestKnown = false;
    bool newer = false;
    QString reason;
    int dialogs = 0;

    bool known() const override { return latestKnown; }
    bool available() const override { return newer; }
    QString missingReason() const override { return reason; }
    void openDialog() override { ++dialogs; }
};
