#pragma once

#include <QCoro/QCoroTask>

// What the TV screens' Exit and Home keys do to the running program: the
// exit's saves, awaited in this order, the end itself, and the move to the
// background.
class TvExitSteps
{
public:
    virtual ~TvExitSteps() = default;

    // Pauses the current player, when there is one, and resolves once it has.
    virtual QCoro::Task<void> pausePlayer() = 0;
    // Saves the play queue now (the order, the position); resolves once it is written.
    virtual QCoro::Task<void> saveQueue() = 0;
    // Resolves once the library file has every write handed to it.
    virtual QCoro::Task<void> saveLibrary() = 0;
    // Ends the program with the code.
    virtual void exit(int code) = 0;
    // Sends the program to the background; whether anything took it is not asked.
    virtual void moveToBackground() = 0;

    // One with nothing to save that never ends the program.
    static TvExitSteps& none();
};
