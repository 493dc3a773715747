#pragma once

#include "playback/cast/CastBackend.h"
#include "playback/cast/CastTypes.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DlnaBackend;
class ChromecastBackend;
class HttpClient;

// Sends one stream URL to a renderer and controls it there. The operations
// never fail towards their caller: a failure becomes one console line starting
// with "[audio_cast] ", with secrets stripped. Nothing here discovers or
// selects a renderer; whoever does sets the back-end, its device and the
// connection state. UI thread only.
class CastLayer
{
public:
    using ConsoleSink = std::function<void(const QString& line)>;

    // The back-ends are DLNA then Chromecast. The console sink defaults to stderr.
    explicit CastLayer(HttpClient& http, ConsoleSink console = {});
    ~CastLayer();
    CastLayer(const CastLayer&) = delete;
    CastLayer& operator=(const CastLayer&) = delete;

    Observable<QList<CastDevice>>& castDevices() { return m_devices; }
    Observable<CastState>& castConnectionState() { return m_connection; }
    Observable<RendererState>& castPlaybackState() { return m_playback; }

    const std::vector<CastBackend*>& castBackends() const { return m_backendList; }
    DlnaBackend& dlnaBackend() { return *m_dlna; }
    ChromecastBackend& chromecastBackend() { return *m_chromecast; }
    std::optional<int> currentCastBackendIndex() const { return m_currentIndex; }
    void setCurrentCastBackendIndex(std::optional<int> index) { m_currentIndex = index; }
    // Fails while no back-end is chosen.
    CastBackend& currentCastBackend() const;

    QCoro::Task<void> castAudioFromUrl(QString url, CastMediaData data);
    QCoro::Task<void> castPlay();
    QCoro::Task<void> castPause();
    QCoro::Task<void> castSetPosition(std::chrono::milliseconds position);
    QCoro::Task<std::optional<std::chrono::milliseconds>> castGetPosition();

    void logCastError(const QString& operation, const QString& error) const;
    // One line with the prefix, secrets stripped.
    void print(const QString& text) const;

private:
    QCoro::Task<void> castAudioFromUrlSteps(QString url, CastMediaData data);
    QCoro::Task<void> castPlaySteps();

    ConsoleSink m_console;
    Observable<QList<CastDevice>> m_devices;
    Observable<CastState> m_connection { CastState::disconnected };
    Observable<RendererState> m_playback { RendererState::noAudio };
    std::unique_ptr<DlnaBackend> m_dlna;
    std::unique_ptr<ChromecastBackend> m_chromecast;
    std::vector<CastBackend*> m_backendList;
    std::optional<int> m_currentIndex;
};

// The text of a caught failure.
QString castErrorText(std::exception_ptr error);
