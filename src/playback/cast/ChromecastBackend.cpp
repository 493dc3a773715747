/*
 * Maps the back-end operations onto the media commands of an attached sender, whose JSON answers
 * are awaited and dropped. Connecting the sender and launching its media receiver are left to
 * others; with no sender attached, every operation throws.
 */
#include "playback/cast/ChromecastBackend.h"

#include "playback/cast/ChromecastSender.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ChromecastSender& ChromecastBackend::requireSender() const
{
    if (!m_sender)
        throw CastError(u"no cast sender is attached"_s);
    return *m_sender;
}

QCoro::Task<void> ChromecastBackend::castUrl(QString url, CastMediaData data)
{
    ChromecastSender& sender = requireSender();
    // Of the media data only the title is sent.
    co_await sender.load(url, data.title, u"audio/mp3"_s);
}

QCoro::Task<void> ChromecastBackend::play()
{
    ChromecastSender& sender = requireSender();
    co_await sender.play();
}

QCoro::Task<void> ChromecastBackend::pause()
{
    ChromecastSender& sender = requireSender();
    co_await sender.pause();
}

QCoro::Task<void> ChromecastBackend::setPosition(std::chrono::milliseconds position)
{
    ChromecastSender& sender = requireSender();
    // Cuts to whole seconds: 90,900 ms seeks to 90.0.
    const double seconds = double(std::chrono::duration_cast<std::chrono::seconds>(position).count());
    co_await sender.seek(seconds);
}

QCoro::Task<std::chrono::milliseconds> ChromecastBackend::getPosition()
{
    const ChromecastSender& sender = requireSender();
    // Reads the last status received and sends no request.
    const std::optional<QJsonObject>& status = sender.lastMediaStatus();
    if (!status)
        co_return std::chrono::milliseconds(0);
    // currentTime counts seconds, so 12.7 becomes 12 and is returned as 12,000 ms.
    const qint64 seconds = qint64(status->value(u"currentTime"_s).toDouble());
    co_return std::chrono::seconds(std::max<qint64>(0, seconds));
}
