#pragma once

#include "core/Events.h"
#include "playback/PlaybackMedia.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

struct MpvLibrary;
struct mpv_handle;
struct mpv_event;
class QuietAudioLibraries;

// The audio engine over libmpv. Every call from here is asynchronous; the
// engine's wakeup callback only posts to this object's thread, which drains
// the events and keeps the observed state.
//
// The engine itself, and with it its library, is made on the first open that
// starts playing or the first play: media opened paused before then is only
// noted, and a seek, the volume, the speed and the output device asked for
// before then are applied when it is made.
//
// Without an "ao" option the first file the engine opens finds the audio
// output: the first of the engine's outputs that opens, or the silent null
// output when none does. Later files open that one directly. The choice is
// logged once; the failures of the outputs tried are not errors.
// The output the engine would open for a song, tried on a throwaway engine
// with a moment of silence: an output's name, "null" when none opens, none
// when the engine cannot tell within the limit. Blocks; for a helper process.
std::optional<QString> probeAudioOutput(const MpvLibrary& api, std::chrono::milliseconds limit);

class MpvEngine : public QObject
{
    Q_OBJECT
public:
    // Extra options are set before initialisation (tests pass ao=null).
    explicit MpvEngine(QMap<QString, QString> extraOptions = {}, QObject* parent = nullptr);
    ~MpvEngine() override;

    // False once the engine could not be made.
    bool isValid() const { return !m_failed; }
    bool isRunning() const { return m_mpv != nullptr; }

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
    // A name from devices(); "auto" is the system's default.
    void setAudioDevice(const QString& name);
    // The output probeAudioOutput found before the engine was made. "null"
    // (none opens) makes the engine start on the silent output; any other
    // output is still found by the first file, which falls back as before.
    void useOutputFoundAhead(const QString& name);

    // The play intent: true from play() until pause() or stop().
    bool playing() const { return m_playing; }
    bool buffering() const { return m_loading || m_pausedForCache; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    std::chrono::milliseconds bufferedPosition() const { return m_buffered; }
    double volume() const { return m_volume; }
    double speed() const { return m_speed; }
    // The media open now; none after stop() and after a file ended.
    const std::optional<EngineMedia>& openMedia() const { return m_openMedia; }
    QList<AudioOutputDevice> devices() const { return m_devices; }
    // The media that last played to its end or failed, until the next open or stop.
    const std::optional<EngineMedia>& endedMedia() const { return m_endedMedia; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void positionChanged();
    void durationChanged();
    // True when the media played to its end; false when a new one starts.
    void completedChanged(bool completed);
    void errorOccurred(const QString& message);
    // The open media could not be played: the engine's reason, and the last
    // error it logged for that media (empty when none).
    void mediaFailed(const QString& reason, const QString& lastMessage);
    void devicesChanged(const QList<AudioOutputDevice>& devices);
    void currentDeviceChanged(const AudioOutputDevice& device);

private:
    bool makeEngine();
    void load(const EngineMedia& media, bool start);
    void drain();
    void handle(const mpv_event& event);
    void setFlag(const char* name, bool value);
    void updateBuffering(bool loading, bool pausedForCache);
    void startPositionPoll();
    void stopPositionPoll();
    void takePosition(double seconds);
    void chooseOutput(const QString& name);
    void endQuietProbe();

    QMap<QString, QString> m_extraOptions;
    // Holds the audio libraries' own console messages back while the engine
    // lists its devices and tries its outputs.
    std::unique_ptr<QuietAudioLibraries> m_quiet;
    bool m_probingOutput = false;
    bool m_devicesListed = false;
    // The output found; set as the engine's only output at the next load.
    QString m_chosenOutput;
    QString m_outputFoundAhead;
    bool m_pinOutput = false;
    // No output opened and the silent one plays instead.
    bool m_silentFallback = false;
    const MpvLibrary* m_api = nullptr;
    mpv_handle* m_mpv = nullptr;
    bool m_failed = false;
    std::optional<EngineMedia> m_openMedia;
    // The open media has not been handed to the engine yet.
    bool m_deferredOpen = false;
    // What played to its end or failed; a seek opens it again.
    std::optional<EngineMedia> m_endedMedia;
    // The last error the engine logged since the media started.
    QString m_lastErrorMessage;
    int m_pendingLoads = 0;
    bool m_playing = false;
    bool m_loading = false;
    bool m_pausedForCache = false;
    std::optional<std::chrono::milliseconds> m_heldSeek;
    // The target of a seek made while paused: until playback resumes the
    // engine reports it less the audio it has buffered ahead.
    std::optional<std::chrono::milliseconds> m_pausedSeek;
    std::chrono::milliseconds m_position { 0 };
    std::chrono::milliseconds m_duration { 0 };
    std::chrono::milliseconds m_buffered { 0 };
    double m_volume = 100.0;
    double m_speed = 1.0;
    QString m_wantedDevice;
    QList<AudioOutputDevice> m_devices;
    QString m_currentDevice;
    // The engine reports the playing position only every 50 ms or so; right
    // after playback starts it is asked for it until it has moved.
    QTimer m_positionPoll;
    int m_positionPolls = 0;
    std::chrono::milliseconds m_positionPollFrom { 0 };
};
