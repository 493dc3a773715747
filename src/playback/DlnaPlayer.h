#pragma once

#include "playback/CompanionEngine.h"
#include "playback/Player.h"
#include "playback/StreamUrls.h"
#include "playback/Throttle.h"
#include "playback/cast/CastTypes.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class CastLayer;

// What the DLNA player needs from outside.
struct DlnaPlayerContext
{
    // What the renderer and the companion open for an entry.
    const StreamUrls& urls = StreamUrls::none();
    // The muted companion; none on the desktop.
    std::unique_ptr<CompanionEngine> companion;
    // Intervals of the reading poll and the advancing step.
    std::chrono::milliseconds readingInterval { 2000 };
    std::chrono::milliseconds stepInterval { 200 };
};

// The one local output: type local, id "local", the localised name.
QList<PlayableDevice> localPlayableDevices(bool chinese);
// One entry per renderer; the selected one (by id) is connected.
QList<PlayableDevice> dlnaPlayableDevices(const QList<CastDevice>& devices, const std::optional<CastDevice>& selected);

// The player contract on a renderer through the cast layer: casts the item it
// was handed by its stream URL, reads the renderer's position every 2 s and
// advances it by itself every 200 ms in between, and reports the song finished
// once the advanced position reaches the entry's duration.
class DlnaPlayer : public Player
{
    Q_OBJECT
public:
    DlnaPlayer(EventBus& bus, CastLayer& cast, DlnaPlayerContext context);
    ~DlnaPlayer() override;

    QCoro::Task<void> play() override { return playDlna(); }
    QCoro::Task<void> pause() override { return pauseDlna(); }
    QCoro::Task<void> togglePlayPause() override { return toggleDlnaPlayback(); }
    QCoro::Task<void> seek(std::chrono::milliseconds position) override { return seekDlna(position); }
    QCoro::Task<void> stop() override { return pauseDlna(); }
    // The renderer's speed and volume are not controlled.
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> fadeOut(bool) override { co_return; }
    QList<PlayableDevice> playableDevices() const override { return dlnaPlayableDevices(m_devices, selectedDevice); }
    double effectiveVolume() const override { return 1.0; }
    bool isPlaying() const override { return m_rendererState == RendererState::playing; }
    std::optional<std::chrono::milliseconds> currentPosition() const override { return m_positionInfo.position; }

    QCoro::Task<void> playDlna();
    QCoro::Task<void> pauseDlna();
    QCoro::Task<void> seekDlna(std::chrono::milliseconds position);
    QCoro::Task<void> toggleDlnaPlayback();
    // One poll: with reading the renderer's position, else the 200 ms step.
    QCoro::Task<void> pollRenderer(bool reading);

    RendererState rendererState() const { return m_rendererState; }
    const PositionInfo& positionInfo() const { return m_positionInfo; }
    const std::optional<QString>& lastCastSongId() const { return m_lastCastSongId; }
    bool pendingCompanionSync() const { return m_pendingCompanionSync; }
    std::optional<CastDevice> selectedDevice;

protected:
    void onEntryChanged() override;

private:
    QCoro::Task<void> castNewEntry(AudioInfo entry);
    void onStateChanged(RendererState state);
    QString companionMedia(const AudioInfo& entry) const;

    CastLayer& m_cast;
    DlnaPlayerContext m_context;
    RendererState m_rendererState = RendererState::noAudio;
    bool m_pendingCompanionSync = false;
    QList<CastDevice> m_devices;
    std::optional<QString> m_lastCastSongId;
    Throttle m_completionThrottle { std::chrono::milliseconds(1000) };
    PositionInfo m_positionInfo;
    QTimer m_readingTimer;
    QTimer m_stepTimer;
    Subscription m_deviceChanges;
    Subscription m_stateChanges;
};
