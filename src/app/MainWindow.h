#pragma once

#include <QString>

// The program's main window as the services reach it: the media controls'
// Raise and a second start show it, the status item names what plays in its
// title. The launcher's side implements it over the engine's root window.
class MainWindow
{
public:
    virtual ~MainWindow() = default;

    // Shows the window and brings it to the front.
    virtual void raise() = 0;
    virtual void showTitle(const QString& title) = 0;

    // No window: the services made without a program's window, as in a test.
    static MainWindow& none();
};
