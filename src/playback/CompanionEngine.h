#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

// The muted engine player that runs beside a renderer and plays the same
// stream in a loop, so that a mobile system keeps the process alive while the
// sound comes from elsewhere. Desktops need none.
class CompanionEngine
{
public:
    virtual ~CompanionEngine() = default;
    virtual QCoro::Task<void> open(QString url) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> seek(std::chrono::milliseconds position) = 0;
};

// An audio-engine player with volume 0 looping its one file; none when the
// engine cannot be created.
std::unique_ptr<CompanionEngine> createMutedCompanionEngine();
