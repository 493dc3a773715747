#pragma once

#include "playback/cast/CastBackend.h"

class ChromecastSender;

// Drives a Cast receiver through the media channel of an attached sender.
class ChromecastBackend : public CastBackend
{
public:
    ChromecastSender* sender() const { return m_sender; }
    // The sender stays owned by whoever attached it.
    void attachSender(ChromecastSender* sender) { m_sender = sender; }

    QCoro::Task<void> castUrl(QString url, CastMediaData data) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> setPosition(std::chrono::milliseconds position) override;
    QCoro::Task<std::chrono::milliseconds> getPosition() override;

private:
    ChromecastSender& requireSender() const;

    ChromecastSender* m_sender = nullptr;
};
