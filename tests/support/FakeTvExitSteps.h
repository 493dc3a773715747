#pragma once

#include "tv/TvExitSteps.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// Records the exit's steps in order ("pause", "queue", "queue saved",
// "library") and the codes it ended with; the test decides when the queue is
// written and whether the library fails.
class FakeTvExitSteps final : public TvExitSteps
{
public:
    QStringList steps;
    QList<int> exits;
    int backgroundMoves = 0;
    // False: there is no queue to save, and nothing is recorded for it.
    bool hasQueue = true;
    // What the queue's write waits for; none: it is written at once.
    std::function<QCoro::Task<void>()> queueWrite;
    bool libraryFails = false;

    QCoro::Task<void> pausePlayer() override
    {
        steps.append(QStringLiteral("pause"));
        co_return;
    }
    QCoro::Task<void> saveQueue() override
    {
        if (!hasQueue)
            co_return;
        steps.append(QStringLiteral("queue"));
        if (queueWrite)
            co_await queueWrite();
        steps.append(QStringLiteral("queue saved"));
    }
    QCoro::Task<void> saveLibrary() override
    {
        steps.append(QStringLiteral("library"));
        if (libraryFails)
            throw std::runtime_error("disk full");
        co_return;
    }
    void exit(int code) override { exits.append(code); }
    void moveToBackground() override { ++backgroundMoves; }
};
