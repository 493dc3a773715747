#pragma once

#include <QString>

// The update check's result as the about page tells it, and the dialog that
// shows the newer version.
class UpdateStatus
{
public:
    virtual ~UpdateStatus() = default;

    // Whether anything is known of the latest version.
    virtual bool known() const = 0;
    // Known and newer than this build.
    virtual bool available() const = 0;
    // Why nothing is known of the latest version; empty when it is known.
    virtual QString missingReason() const = 0;
    // The update dialog; nothing while no latest version is known.
    virtual void openDialog() = 0;

    // One that knows of no version and gives no reason.
    static UpdateStatus& none();
};
