#pragma once

#include <QCoro/QCoroTask>

// Whether the window takes its TV form (large focusable cards, the remote's
// keys) or its normal one, and the switch between them.
class TvMode
{
public:
    virtual ~TvMode() = default;

    virtual bool active() const = 0;
    // Switches the form; the frame follows and the home page of the new form
    // replaces every page.
    virtual void setActive(bool on) = 0;
    // Whether this device is a TV; asked once per page, it may take a while.
    virtual QCoro::Task<bool> deviceIsTv() = 0;

    // The normal form on a device that is no TV; the switch does nothing.
    static TvMode& none();
};
