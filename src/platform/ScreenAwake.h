#pragma once

// The platform's keep-screen-awake service.
class ScreenAwake
{
public:
    virtual ~ScreenAwake() = default;
    // Keeps the display on (true) or lets it sleep again (false). Returns at
    // once; the platform is asked asynchronously.
    virtual void setKeepScreenOn(bool keepOn) = 0;
};
