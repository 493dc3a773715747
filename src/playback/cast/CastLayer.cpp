/*
 * Turns the public cast operations into calls on the selected back-end and keeps the playback
 * state in step with them. An operation checks the state first, then awaits the back-end; play and
 * pause change the state only after that call has returned. Whatever throws on the way is caught
 * in the operation and printed as one line. Casting a URL needs a connected state and a chosen
 * back-end, and goes straight on to play. The conversions of renderer times are here too.
 */
#include "playback/cast/CastLayer.h"

#include "core/Redact.h"
#include "playback/cast/ChromecastBackend.h"
#include "playback/cast/DlnaBackend.h"
#include "servers/http/MSError.h"

#include <cstdio>

using namespace Qt::StringLiterals;

QString CastMediaData::toString() const
{
    return u"CastMediaData(title: "_s + title + u", album: "_s + album + u", artist: "_s + artist + u")"_s;
}

QString formatRendererTime(std::chrono::microseconds position)
{
    // A negative position shows as 00:00:00. For 3,725,900,000 microseconds: 1 hour, 62 - 60 = 2
    // minutes, 3725 - 60 * 62 = 5 seconds, so "01:02:05".
    const qint64 p = std::max<qint64>(0, position.count());
    const qint64 hours = p / 3'600'000'000LL;
    const qint64 minutes = p / 60'000'000LL - 60 * hours;
    const qint64 seconds = p / 1'000'000LL - 60 * (p / 60'000'000LL);
    const auto part = [](qint64 n) { return (n <= 9 ? u"0"_s : QString()) + QString::number(n); };
    return part(hours) + u':' + part(minutes) + u':' + part(seconds);
}

std::optional<std::chrono::seconds> parseRendererTime(const QString& text)
{
    const QStringList parts = text.split(u':');
    // Text without exactly two colons, such as UPnP's NOT_IMPLEMENTED, holds no time.
    if (parts.size() != 3)
        return std::nullopt;
    qint64 values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString part = parts.at(i).trimmed();
        // Only plain decimal digits: no sign, no fraction.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
        // Digits alone can still overflow 64 bits, which ok reports.
        values[i] = part.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Minutes and seconds may exceed 59: "0:90:00" gives 5400 seconds.
    return std::chrono::seconds(values[0] * 3600 + values[1] * 60 + values[2]);
}

QString castErrorText(std::exception_ptr error)
{
    // Rethrowing sorts the error by its type. CastError is also a std::exception, so its handler
    // has to come first. The pointer must hold an exception; the operations pass
    // std::current_exception() from inside a catch.
    try {
        std::rethrow_exception(error);
    } catch (const CastError& e) {
        return e.message();
    } catch (const HttpError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

CastLayer::CastLayer(HttpClient& http, ConsoleSink console)
    : m_console(std::move(console))
    , m_dlna(std::make_unique<DlnaBackend>(http, *this))
    , m_chromecast(std::make_unique<ChromecastBackend>())
{
    if (!m_console) {
        m_console = [](const QString& line) {
            std::fputs(line.toUtf8().append('\n').constData(), stderr);
            std::fflush(stderr);
        };
    }
    // m_currentIndex counts into this list: 0 is DLNA, 1 is Chromecast. The pointers own nothing;
    // the two unique_ptr members do.
    m_backendList = { m_dlna.get(), m_chromecast.get() };
}

// Defaulted here because unique_ptr needs the complete back-end types to delete them, and the
// header only declares them.
CastLayer::~CastLayer() = default;

CastBackend& CastLayer::currentCastBackend() const
{
    // The setter stores any index unchecked, so the range is tested here: with two back-ends, -1
    // and 2 throw just as no choice does.
    if (!m_currentIndex || *m_currentIndex < 0 || *m_currentIndex >= int(m_backendList.size()))
        throw CastError(u"no cast back-end is selected"_s);
    return *m_backendList.at(*m_currentIndex);
}

void CastLayer::print(const QString& text) const
{
    // Redacts the finished line, since the operation text of castAudioFromUrl contains the whole
    // stream URL.
    m_console(redact(u"[audio_cast] "_s + text));
}

void CastLayer::logCastError(const QString& operation, const QString& error) const
{
    print(u"Error while executing "_s + operation + u": "_s + error);
}

QCoro::Task<void> CastLayer::castAudioFromUrl(QString url, CastMediaData data)
{
    const QString operation = u"castAudioFromUrl("_s + url + u", "_s + data.toString() + u")"_s;
    try {
        co_await castAudioFromUrlSteps(url, data);
    } catch (...) {
        logCastError(operation, castErrorText(std::current_exception()));
    }
}

QCoro::Task<void> CastLayer::castAudioFromUrlSteps(QString url, CastMediaData data)
{
    if (m_connection.value() != CastState::connected)
        throw CastError(u"no device is currently connected."_s);
    CastBackend& backend = currentCastBackend();
    co_await backend.castUrl(url, data);
    // castPlay logs its own failure as play() and does not throw, so this operation then still
    // ends normally.
    co_await castPlay();
}

QCoro::Task<void> CastLayer::castPlay()
{
    try {
        co_await castPlaySteps();
    } catch (...) {
        logCastError(u"play()"_s, castErrorText(std::current_exception()));
    }
}

QCoro::Task<void> CastLayer::castPlaySteps()
{
    if (m_playback.value() == RendererState::playing)
        throw CastError(u"Audio is already playing"_s);
    CastBackend& backend = currentCastBackend();
    co_await backend.play();
    // Reached only when the back-end did not throw; after a failure the state stays as it was.
    m_playback.set(RendererState::playing);
}

QCoro::Task<void> CastLayer::castPause()
{
    try {
        // Only playing audio can be paused; a second pause ends in a log line and sends nothing.
        if (m_playback.value() != RendererState::playing)
            throw CastError(u"Audio isn't playing so it cant't be paused"_s);
        CastBackend& backend = currentCastBackend();
        co_await backend.pause();
        m_playback.set(RendererState::paused);
    } catch (...) {
        logCastError(u"pause()"_s, castErrorText(std::current_exception()));
    }
}

QCoro::Task<void> CastLayer::castSetPosition(std::chrono::milliseconds position)
{
    const QString operation = u"setPosition("_s + formatRendererTime(position) + u")"_s;
    try {
        // Seeking is allowed while paused too, and leaves the playback state alone.
        if (m_playback.value() == RendererState::noAudio)
            throw CastError(u"No audio is currently playing"_s);
        CastBackend& backend = currentCastBackend();
        co_await backend.setPosition(position);
    } catch (...) {
        logCastError(operation, castErrorText(std::current_exception()));
    }
}

QCoro::Task<std::optional<std::chrono::milliseconds>> CastLayer::castGetPosition()
{
    try {
        if (m_playback.value() == RendererState::noAudio)
            throw CastError(u"No audio is currently playing"_s);
        CastBackend& backend = currentCastBackend();
        const std::chrono::milliseconds position = co_await backend.getPosition();
        co_return position;
    } catch (...) {
        logCastError(u"getPosition()"_s, castErrorText(std::current_exception()));
    }
    // Reached only after a logged failure: none means the position is unknown, which differs from
    // position 0.
    co_return std::nullopt;
}
