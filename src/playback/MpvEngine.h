#pragma once

#include "core/Events.h"
#include "playback/PlaybackMedia.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

struct MpvLibrary;
struct mpv_handle;
struct mpv_event;

// The audio engine over libmpv. Every call from here is asynchronous; the
// engine's wakeup callback only posts to this object's thread, which drains
// the events and keeps the observed state.
class MpvEngine : public QObject
{
    Q_OBJECT
public:
    // Extra options are set before initialisation (tests pass ao=null).
    explicit MpvEngine(QMap<QString, QString> extraOptions = {}, QObject* parent = nullptr);
    ~MpvEngine() override;

    bool isValid() const { return m_mpv != nullptr; }

    // Replaces what is open; with start false it opens paused.
    void open(const EngineMedia& media, bool start);
    void play();
    void pause();
    void stop();
    // Held until the media has loaded when it is still loading.
    void seek(std::chrono::milliseconds position);
    // 0 to 100.
    void setVolume(double volume);
    void setSpeed(double speed);

    // The play intent: true from play() until pause() or stop().
    bool playing() const { return m_playing; }
    bool buffering() const { return m_loading || m_pausedForCache; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    std::chrono::milliseconds bufferedPosition() const { return m_buffered; }
    double volume() const { return m_volume; }
    // The media open now; none after stop() and after a file ended.
    const std::optional<EngineMedia>& openMedia() const { return m_openMedia; }
    QList<AudioOutputDevice> devices() const { return m_devices; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void positionChanged();
    void durationChanged();
    // True when the media played to its end; false when a new one starts.
    void completedChanged(bool completed);
    void errorOccurred(const QString& message);
    void devicesChanged(const QList<AudioOutputDevice>& devices);
    void currentDeviceChanged(const AudioOutputDevice& device);

private:
    void drain();
    void handle(const mpv_event& event);
    void setFlag(const char* name, bool value);
    void updateBuffering(bool loading, bool pausedForCache);
    void startPositionPoll();
    void stopPositionPoll();
    void takePosition(double seconds);

    const MpvLibrary* m_api = nullptr;
    mpv_handle* m_mpv = nullptr;
    std::optional<EngineMedia> m_openMedia;
    // What played to its end or failed; a seek opens it again.
    std::optional<EngineMedia> m_endedMedia;
    int m_pendingLoads = 0;
    bool m_playing = false;
    bool m_loading = false;
    bool m_pausedForCache = false;
    std::optional<std::chrono::milliseconds> m_heldSeek;
    std::chrono::milliseconds m_position { 0 };
    std::chrono::milliseconds m_duration { 0 };
    std::chrono::milliseconds m_buffered { 0 };
    double m_volume = 100.0;
    QList<AudioOutputDevice> m_devices;
    QString m_currentDevice;
    // The engine reports the playing position only every 50 ms or so; right
    // after playback starts it is asked for it until it has moved.
    QTimer m_positionPoll;
    int m_positionPolls = 0;
    std::chrono::milliseconds m_positionPollFrom { 0 };
};
