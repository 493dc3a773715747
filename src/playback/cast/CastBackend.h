#pragma once

#include "playback/cast/CastTypes.h"

#include <QCoro/QCoroTask>

#include <chrono>

// One way of reaching a renderer. Every operation may fail with an exception;
// the cast layer catches it.
class CastBackend
{
public:
    virtual ~CastBackend() = default;

    Observable<QList<CastDevice>>& devices() { return m_devices; }

    virtual QCoro::Task<void> castUrl(QString url, CastMediaData data) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> setPosition(std::chrono::milliseconds position) = 0;
    virtual QCoro::Task<std::chrono::milliseconds> getPosition() = 0;

private:
    Observable<QList<CastDevice>> m_devices;
};
