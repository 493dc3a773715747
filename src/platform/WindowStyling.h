#pragma once

#include <QCoro/QCoroTask>

#include <memory>

// The native window styling of the main window (window utilities and their
// visual-effect material). Only some desktops have it; elsewhere every call
// completes at once and does nothing.
class WindowStyling
{
public:
    enum class Material { windowBackground };

    virtual ~WindowStyling() = default;
    virtual QCoro::Task<void> initialize(bool enableWindowDelegate) = 0;
    // Only valid after initialize() has completed.
    virtual QCoro::Task<void> setMaterial(Material material) = 0;
};

// The styling of this platform.
std::unique_ptr<WindowStyling> makeWindowStyling();
