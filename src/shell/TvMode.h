#pragma once

// Whether the frame is in its TV form now. It can be switched on and off while
// the program runs, so screens ask each time they draw.
class TvMode
{
public:
    virtual ~TvMode() = default;

    virtual bool active() const = 0;

    // One that is never on.
    static TvMode& none();
};
